"""Python threads calling the module at once: data sets and certified fits a second.

    PYTHONPATH=build/bench/library/python /usr/bin/python3 bench/library_threads.py

For 1, 8 and 15 threads, each making its own calls (gendata.dataset(i) through its own
readings; gendata.certify on a data set of its own), the calls of all threads together
a second of real time, and that against one thread's. The calls release the interpreter
lock while the library computes; the target is 8 threads at least 5 times one thread's.
"""

import threading
import time

import gendata

THREAD_COUNTS = (1, 8, 15)


def throughput(make_call, threads, seconds=2.0):
    """Calls a second of `threads` threads, each calling make_call(t)() until `seconds` pass."""
    counts = [0] * threads
    start_line = threading.Barrier(threads + 1)
    deadline = [0.0]

    def work(t):
        call = make_call(t)
        start_line.wait()
        n = 0
        while time.perf_counter() < deadline[0]:
            call()
            n += 1
        counts[t] = n

    workers = [threading.Thread(target=work, args=(t,)) for t in range(threads)]
    for worker in workers:
        worker.start()
    deadline[0] = time.perf_counter() + seconds
    start = time.perf_counter()
    start_line.wait()
    for worker in workers:
        worker.join()
    return sum(counts) / (time.perf_counter() - start)


def datasets(t):
    index = [t * 104729 % gendata.READINGS]

    def call():
        gendata.dataset(index[0])
        index[0] = (index[0] + 7919) % gendata.READINGS

    return call


def fits(t):
    d = gendata.dataset(4529678 + t)
    return lambda: gendata.certify(d.x, d.y)


def main():
    for name, make_call in (("gendata.dataset(i)", datasets), ("gendata.certify(x, y)", fits)):
        one = None
        for threads in THREAD_COUNTS:
            rate = throughput(make_call, threads)
            one = one or rate
            print(f"{name:24} {threads:2} threads: {rate:10.0f} calls/s  ({rate / one:4.1f}x one thread)")


if __name__ == "__main__":
    main()

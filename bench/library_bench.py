"""The Python module against one gendata process, and its memory over 10^6 calls.

    PYTHONPATH=build/bench/library/python /usr/bin/python3 bench/library_bench.py build/bench/gendata

One data set in process (gendata.dataset(i).tobytes()) against one
`GENDATA_CLOCK=12:34:56.78 gendata` run by subprocess with its TEST.DTA read back; then
the peak resident size after 10^4 and after 10^6 calls.
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

import gendata


def per_call(function, seconds=2.0):
    """The best of five runs of as many calls as fill about seconds / 5, in seconds a call."""
    calls = 1
    while True:
        start = time.perf_counter()
        for _ in range(calls):
            function()
        if time.perf_counter() - start > seconds / 50:
            break
        calls *= 2
    calls = max(1, int(calls * 10))
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(calls):
            function()
        best = min(best, (time.perf_counter() - start) / calls)
    return best


def main():
    binary = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    env = {"GENDATA_CLOCK": "12:34:56.78"}

    def process():
        subprocess.run([binary], cwd=work, env=env, stdout=subprocess.DEVNULL, check=True)
        with open(os.path.join(work, "TEST.DTA"), "rb") as f:
            return f.read()

    index = [0]

    def in_process():
        index[0] = (index[0] + 7919) % gendata.READINGS
        return gendata.dataset(index[0]).tobytes()

    assert process() == gendata.dataset("12:34:56.78").tobytes()
    t_process = per_call(process)
    t_module = per_call(in_process)
    print(f"gendata process:      {t_process * 1e6:10.1f} us")
    print(f"gendata.dataset():    {t_module * 1e6:10.1f} us   ({t_process / t_module:.0f}x faster)")
    print(f"gendata.seed(bytes):  {per_call(lambda: gendata.seed(gendata.dataset(4529678).tobytes())) * 1e6:10.1f} us")

    for i in range(10_000):
        gendata.dataset(i).x
    first = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for i in range(10_000, 1_000_000):
        gendata.dataset(i).x
    last = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f"peak resident size:   {first} kB after 10^4 calls, {last} kB after 10^6")
    os.remove(os.path.join(work, "TEST.DTA"))
    os.rmdir(work)


if __name__ == "__main__":
    main()

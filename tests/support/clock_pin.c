/* LD_PRELOAD interposer that pins the wall clock of a dynamically linked program.
 *
 * PIN_CLOCK="HH:MM:SS.hh" makes every clock read return that time of day on
 * 1970-01-01 UTC (so with TZ=UTC the local time of day is exactly it); without the
 * variable the real clock is used. A malformed value aborts, so a test cannot run
 * unpinned by mistake. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static int pinned(struct timespec *ts) {
  const char *text = getenv("PIN_CLOCK");
  if (text == NULL) return 0;
  unsigned h, m, s, hh;
  char tail;
  if (sscanf(text, "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hh, &tail) != 4 || h > 23 || m > 59 ||
      s > 59 || hh > 99) {
    static const char msg[] = "clock_pin: PIN_CLOCK must be HH:MM:SS.hh\n";
    write(2, msg, sizeof msg - 1);
    abort();
  }
  ts->tv_sec = (time_t)(h * 3600u + m * 60u + s);
  ts->tv_nsec = (long)hh * 10000000L;
  return 1;
}

int clock_gettime(clockid_t id, struct timespec *ts) {
  if ((id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE) && pinned(ts)) return 0;
  int (*real)(clockid_t, struct timespec *);
  *(void **)&real = dlsym(RTLD_NEXT, "clock_gettime");
  return real(id, ts);
}

int gettimeofday(struct timeval *restrict tv, void *restrict tz) {
  struct timespec ts;
  if (pinned(&ts)) {
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = ts.tv_nsec / 1000;
    return 0;
  }
  int (*real)(struct timeval *, void *);
  *(void **)&real = dlsym(RTLD_NEXT, "gettimeofday");
  return real(tv, tz);
}

time_t time(time_t *out) {
  struct timespec ts;
  if (!pinned(&ts)) clock_gettime(CLOCK_REALTIME, &ts);
  if (out != NULL) *out = ts.tv_sec;
  return ts.tv_sec;
}

int timespec_get(struct timespec *ts, int base) {
  if (base != TIME_UTC) return 0;
  return clock_gettime(CLOCK_REALTIME, ts) == 0 ? base : 0;
}

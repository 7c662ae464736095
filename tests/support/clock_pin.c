/* LD_PRELOAD interposer that pins the wall clock of a dynamically linked program.
 *
 * PIN_CLOCK takes one of three forms, each with a fraction of one to nine digits:
 *   HH:MM:SS.F             that time of day on 1970-01-01 UTC (with TZ=UTC the local
 *                          time of day is exactly it): "12:34:56.78"
 *   YYYY-MM-DD HH:MM:SS.F  that UTC date and time, counted as POSIX time (no leap
 *                          seconds): "2021-01-15 22:10:20.30"
 *   @SECONDS.F             that clock value itself, for zones whose clock value counts
 *                          leap seconds (right/...): "@1483228826.5"
 * The fraction is taken digit for digit, with no floating point: ".789999999" is
 * 789999999 ns. Without the variable the real clock is used. A malformed value aborts,
 * so a test cannot run unpinned by mistake. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

enum { MaxFractionDigits = 9 };

/* Reads exactly `count` decimal digits at *text, at most `limit`; advances past them. */
static int digits(const char **text, int count, long long limit, long long *value) {
  long long v = 0;
  for (int i = 0; i < count; ++i) {
    const char c = (*text)[i];
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  *text += count;
  *value = v;
  return v <= limit;
}

static int literal(const char **text, char c) {
  if (**text != c) return 0;
  ++*text;
  return 1;
}

/* ".F": one to nine digits, as nanoseconds; the end of the text must follow. */
static int fraction(const char *text, long *nanoseconds) {
  if (!literal(&text, '.')) return 0;
  long value = 0;
  int n = 0;
  for (; text[n] >= '0' && text[n] <= '9' && n < MaxFractionDigits; ++n) value = value * 10 + (text[n] - '0');
  if (n == 0 || text[n] != '\0') return 0;
  for (int scale = n; scale < MaxFractionDigits; ++scale) value *= 10;
  *nanoseconds = value;
  return 1;
}

static int is_date(long long y, long long m, long long d) {
  static const int length[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m >= 1 && m <= 12 && d >= 1 && d <= length[m - 1] && (m != 2 || d <= 28 + leap);
}

/* Days from 1970-01-01 to the given date of the proleptic Gregorian calendar. */
static long long days_from_civil(long long y, long long m, long long d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

static int parse(const char *text, struct timespec *ts) {
  long long seconds = 0;
  const char *p = text;
  if (literal(&p, '@')) {
    int n = 0;
    for (; p[n] >= '0' && p[n] <= '9' && n < 18; ++n) seconds = seconds * 10 + (p[n] - '0');
    if (n == 0) return 0;
    p += n;
  } else {
    long long year = 1970, month = 1, day = 1, h, m, s;
    if (p[0] != '\0' && p[1] != '\0' && p[2] != ':') {
      if (!digits(&p, 4, 9999, &year) || !literal(&p, '-') || !digits(&p, 2, 12, &month) ||
          !literal(&p, '-') || !digits(&p, 2, 31, &day) || !is_date(year, month, day) || !literal(&p, ' ')) {
        return 0;
      }
    }
    if (!digits(&p, 2, 23, &h) || !literal(&p, ':') || !digits(&p, 2, 59, &m) || !literal(&p, ':') ||
        !digits(&p, 2, 59, &s)) {
      return 0;
    }
    seconds = days_from_civil(year, month, day) * 86400 + h * 3600 + m * 60 + s;
  }
  long nanoseconds;
  if (!fraction(p, &nanoseconds)) return 0;
  ts->tv_sec = (time_t)seconds;
  ts->tv_nsec = nanoseconds;
  return 1;
}

static int pinned(struct timespec *ts) {
  const char *text = getenv("PIN_CLOCK");
  if (text == NULL) return 0;
  if (!parse(text, ts)) {
    static const char msg[] =
        "clock_pin: PIN_CLOCK must be HH:MM:SS.F, YYYY-MM-DD HH:MM:SS.F or @SECONDS.F (F: 1-9 digits)\n";
    (void)!write(2, msg, sizeof msg - 1);
    abort();
  }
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

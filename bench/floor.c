/* The floor for gendata's run time: what gendata must do and nothing more.
 *
 * Same work, same system calls, linked the same way (dynamically, against the C library
 * only): the device query on handle 1, the local time of day (clock_gettime +
 * localtime_r), the 41 samples in long double (arctangent by the x87 fpatan
 * instruction), TEST.DTA (open, 41 writes of 16 bytes, close), then the 75-byte report
 * in one write (one write per line when handle 1 is a character device).
 *
 * The samples are computed with the same operations in the same order, so TEST.DTA is
 * byte for byte gendata's for the same time of day. The report is formatted cheaply
 * (scale by ten until in [1, 10), then one integer conversion), so its last digit may
 * differ from gendata's; it has the same layout and length. No signal handlers, no
 * error messages: a failure only gives exit status 1. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { Count = 41 };

/* The extended constants nearest to 0.1, 0.075, pi/2 and pi/4. */
static const long double Scale = 0xCCCCCCCCCCCCCCCDp-67L;
static const long double Amplitude = 0x999999999999999Ap-67L;
static const long double HalfPi = 0xC90FDAA22168C235p-63L;
static const long double QuarterPi = 0xC90FDAA22168C235p-64L;

/* arctan(y / x) for 0 <= y, 0 < x. */
static long double Fpatan(long double y, long double x) {
  long double result;
  __asm__("fpatan" : "=t"(result) : "0"(x), "u"(y) : "st(1)");
  return result;
}

static double Model(double x) {
  const long double t = (long double)x / Scale;
  const int negative = t < 0;
  const long double m = negative ? -t : t;
  long double angle;
  if (m < 1.0L) {
    angle = Fpatan(m, 1.0L);
  } else if (m > 1.0L) {
    angle = HalfPi - Fpatan(1.0L, m);
  } else {
    angle = QuarterPi;
  }
  return (double)(negative ? -angle : angle);
}

/* [sign]d.<14 digits>E[+-]dddd: 23 characters. Finite values only. */
static void Field(long double v, char *out) {
  out[0] = v < 0 ? '-' : ' ';
  if (v < 0) v = -v;
  int exponent = 0;
  if (v != 0) {
    while (v < 1.0L) { v *= 10; --exponent; }
    while (v >= 10.0L) { v /= 10; ++exponent; }
  }
  long long digits = (long long)(v * 1e14L + 0.5L);
  if (digits >= 1000000000000000LL) { digits /= 10; ++exponent; }
  for (int i = 16; i >= 3; --i, digits /= 10) out[i] = (char)('0' + digits % 10);
  out[1] = (char)('0' + digits);
  out[2] = '.';
  out[17] = 'E';
  out[18] = exponent < 0 ? '-' : '+';
  unsigned e = (unsigned)(exponent < 0 ? -exponent : exponent);
  for (int i = 22; i >= 19; --i, e /= 10) out[i] = (char)('0' + e % 10);
}

static int WriteAll(int handle, const void *bytes, size_t count) {
  return write(handle, bytes, count) == (ssize_t)count;
}

int main(void) {
  struct stat status;
  const int device = fstat(1, &status) == 0 && S_ISCHR(status.st_mode);

  /* Grid. */
  double x[Count + 1], y[Count + 1];
  const float xMin = -10.0f, xMax = 10.0f;
  for (int i = 1; i <= Count; ++i) {
    x[i] = (double)(((long double)xMax - xMin) * (long double)(i - 1) / (long double)(Count - 1) +
                    xMin);
  }

  /* Seed: low 16 bits hours and minutes, high 16 bits seconds and hundredths. */
  struct timespec now;
  struct tm local;
  clock_gettime(CLOCK_REALTIME, &now);
  localtime_r(&now.tv_sec, &local);
  const uint32_t seconds = local.tm_sec > 59 ? 59 : (uint32_t)local.tm_sec;
  uint32_t state = (seconds * 256u + (uint32_t)(now.tv_nsec / 10000000)) * 65536u +
                   (uint32_t)local.tm_hour * 256u + (uint32_t)local.tm_min;

  /* Noise, ordinates, sums. */
  double variance = 0.0f, expectation = 0.0f;
  for (int i = 1; i <= Count; ++i) {
    state = state * 134775813u + 1u;
    const long double u = ((long double)(int32_t)state + 0x1p31L) * 0x1p-32L;
    const double noise = (double)((u * 2.0f - 1.0f) * Amplitude);
    const long double model = Model(x[i]);
    y[i] = (double)(model + model * (long double)noise);
    variance = (double)((long double)noise * noise + variance);
    expectation = (double)((long double)expectation + noise);
  }
  expectation = (double)((long double)expectation / Count);
  variance = (double)((long double)variance / Count - (long double)expectation * expectation);

  /* TEST.DTA: 41 records of two doubles. */
  const int file = open("TEST.DTA", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) _exit(1);
  for (int i = 1; i <= Count; ++i) {
    const double record[2] = {x[i], y[i]};
    if (!WriteAll(file, record, sizeof record)) _exit(1);
  }
  if (close(file) != 0) _exit(1);

  /* The report: 36 + 39 bytes. */
  static const char VarianceLabel[] = "Variance : ";
  static const char ExpectationLabel[] = "Expectation : ";
  char report[75];
  char *p = report;
  for (const char *c = VarianceLabel; *c; ++c) *p++ = *c;
  Field(variance, p);
  p += 23;
  *p++ = '\r';
  *p++ = '\n';
  for (const char *c = ExpectationLabel; *c; ++c) *p++ = *c;
  Field(expectation, p);
  p += 23;
  *p++ = '\r';
  *p++ = '\n';
  if (device) {
    if (!WriteAll(1, report, 36) || !WriteAll(1, report + 36, 39)) _exit(1);
  } else if (!WriteAll(1, report, sizeof report)) {
    _exit(1);
  }
  _exit(0);
}

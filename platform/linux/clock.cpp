// The clock of the Linux build: the local time of day, and delays that a signal cuts short.
#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos.h"
#include "platform/line.h"
#include "platform/linux/waitsources.h"
#include "platform/signals.h"

namespace platform {
namespace {
// Tells time by two clocks: BiosTicks, GetDate and GetTime each take a fresh local wall-clock
// reading through LocalNow, while Delay counts on the monotonic clock, so setting the system time
// neither stretches nor shortens a pause.
void LocalNow(struct tm& fields, long& nanoseconds) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  localtime_r(&now.tv_sec, &fields);
  nanoseconds = now.tv_nsec;
}

int64_t MonotonicMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
}  // namespace

uint32_t BiosTicks() {
  struct tm fields;
  long ns;
  LocalNow(fields, ns);
  // A leap second counts as 59, which keeps the result within one day's ticks.
  uint64_t ms = (static_cast<uint64_t>(fields.tm_hour) * 3600 + fields.tm_min * 60 +
                 static_cast<uint64_t>(fields.tm_sec > 59 ? 59 : fields.tm_sec)) * 1000 +
                static_cast<uint64_t>(ns / 1000000);
  // Scales milliseconds to timer ticks of 1193180/65536 a second, about 18.2: noon, 43200000 ms,
  // gives 786520. The product needs 64 bits.
  return static_cast<uint32_t>(ms * 1193180 / 65536000);
}

void GetDate(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& dayOfWeek) {
  struct tm fields;
  long ns;
  LocalNow(fields, ns);
  year = static_cast<uint16_t>(fields.tm_year + 1900);
  month = static_cast<uint16_t>(fields.tm_mon + 1);
  day = static_cast<uint16_t>(fields.tm_mday);
  dayOfWeek = static_cast<uint16_t>(fields.tm_wday);
}

void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& hundredths) {
  struct tm fields;
  long ns;
  LocalNow(fields, ns);
  hour = static_cast<uint16_t>(fields.tm_hour);
  minute = static_cast<uint16_t>(fields.tm_min);
  second = static_cast<uint16_t>(fields.tm_sec > 59 ? 59 : fields.tm_sec);  // no leap second
  // Ten million nanoseconds make one hundredth, so this runs from 0 to 99.
  hundredths = static_cast<uint16_t>(ns / 10000000);
}

void Delay(unsigned milliseconds) {
  FlushLines();  // what the caller was sent goes out before the pause
  int64_t deadline = MonotonicMilliseconds() + milliseconds;
  for (;;) {
    ServiceSignals();
    // Worked out afresh each round, since poll can return before the time is up.
    int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0) return;
    struct pollfd wake = {SignalWakeDescriptor(), POLLIN, 0};
    // Without a wake descriptor poll gets no entries and simply sleeps.
    poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(left));
  }
}

}  // namespace platform

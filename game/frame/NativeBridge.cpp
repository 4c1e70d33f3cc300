/*
 * Wraps the key-value store and the clock in static helpers, and converts millisecond times to and
 * from the decimal text they are stored as. Each setter flushes right after its write, and the
 * getters give 0 or false for a key that is not there.
 */
#include "frame/NativeBridge.h"

#include <cerrno>
#include <cstdlib>

#include "engine/Clock.h"
#include "engine/Store.h"
#include "frame/Globals.h"

void NativeBridge::SetUserDefaultInt(const std::string& key, int value) {
    auto& store = eng::Store::get();
    store.setInt(key, value);
    store.flush();
}

void NativeBridge::SetUserDefaultBool(const std::string& key, bool value) {
    auto& store = eng::Store::get();
    store.setBool(key, value);
    store.flush();
}

void NativeBridge::SetUserDefaultFloat(const std::string& key, float value) {
    auto& store = eng::Store::get();
    store.setFloat(key, value);
    store.flush();
}

int NativeBridge::GetUserDefaultInt(const std::string& key) { return eng::Store::get().getInt(key, 0); }
bool NativeBridge::GetUserDefaultBool(const std::string& key) { return eng::Store::get().getBool(key, false); }
float NativeBridge::GetUserDefaultFloat(const std::string& key) { return eng::Store::get().getFloat(key, 0.0f); }

int NativeBridge::getDate() {
    eng::LocalDate d = eng::Clock::get().localDate();
    // Packs day, month and year into one int: 5 March 2024 becomes 5032024. Equal values mean the
    // same day, but larger does not mean later, because the day leads.
    return d.day * 1000000 + d.month * 10000 + d.year;
}

int64_t NativeBridge::getCurrentTime() { return eng::Clock::get().nowMillis(); }

std::string NativeBridge::formatMillis(int64_t value) { return std::to_string(value); }

int64_t NativeBridge::parseMillis(const std::string& text) {
    // Like strtol: leading blanks and a sign are allowed, the number ends at
    // the first non-digit, and text that does not start with one reads as 0.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // "12ab" gives 12. A number too large for long long gives 0, not the clamped limit strtoll
    // returns.
    if (end == text.c_str() || errno == ERANGE) return 0;
    return int64_t(v);
}

// Clears the globals and their stored copies together, so a later read of the store finds the same
// zeros.
void NativeBridge::stopSpinTimer() {
    nextAdmobSeconds = 0;
    nextAdmobTime = 0;
    auto& store = eng::Store::get();
    store.setString("nextAdmobSeconds", formatMillis(0));
    store.flush();
    store.setString("nextAdmobTime", formatMillis(0));
    store.flush();
}

// The frame's stored-settings operations, date and clock. Every setter
// flushes the store right after the write.
#pragma once

#include <cstdint>
#include <string>

class NativeBridge {
public:
    static void SetUserDefaultInt(const std::string& key, int value);
    static void SetUserDefaultBool(const std::string& key, bool value);
    static void SetUserDefaultFloat(const std::string& key, float value);
    static int GetUserDefaultInt(const std::string& key);
    static bool GetUserDefaultBool(const std::string& key);
    static float GetUserDefaultFloat(const std::string& key);

    // Today as day·1000000 + month·10000 + year.
    static int getDate();
    // The engine clock in milliseconds since the epoch.
    static int64_t getCurrentTime();
    // Ends the ad-pause timer: both values 0, in memory and in the store.
    static void stopSpinTimer();

    // The stored text of a millisecond count, and its reading back: text
    // that does not start with a number reads as 0.
    static std::string formatMillis(int64_t value);
    static int64_t parseMillis(const std::string& text);
};

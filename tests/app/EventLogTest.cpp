/*
 * Checks the JSON-lines log: how a frame number becomes a time, what each record looks like on
 * disk, and how opening, closing and failing behave. The file tests share a temporary folder and a
 * frame counter, which the log reads through a callback given to its constructor. They compare
 * whole file contents, so the order of fields is tested too.
 */
#include "EventLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempAssets.h"

namespace {

// Rounded to four decimals with trailing zeros dropped: frame 1 is 0.016667 and gives 0.0167,
// frame 3 is 0.0500 and gives 0.05.
TEST(EventLog, TimeIsTheFrameOverSixtyToFourDecimals) {
    const std::pair<int64_t, std::string> cases[] = {
        {0, "0"},       {1, "0.0167"}, {2, "0.0333"}, {3, "0.05"},
        {6, "0.1"},     {30, "0.5"},   {61, "1.0167"}, {90, "1.5"},
        {120, "2"},     {7200, "120"}, {216001, "3600.0167"},
    };
    for (const auto& [frame, text] : cases) EXPECT_EQ(formatLogTime(frame), text) << frame;
}

class EventLogFile : public ::testing::Test {
protected:
    TempAssets tempFolder{"eventlog-test"};
    // Must stay below tempFolder: members are initialised in the order of declaration, and this
    // one reads it.
    const std::filesystem::path dir_ = tempFolder.dir();
    int64_t frame_ = 0;
};

TEST_F(EventLogFile, EachRecordIsOneFlushedLineStampedWithItsFrame) {
    // The callback is asked again for later records, so changing frame_ between writes is enough
    // to move the stamp.
    EventLog log([this] { return frame_; });
    std::string path = (dir_ / "logs" / "run.jsonl").string();  // the folder does not exist yet
    std::string error;
    ASSERT_TRUE(log.open(path, error)) << error;

    log.write({"scene", {{"name", "SpaView"}}});
    frame_ = 90;
    // As a double, 1.2f is 1.2000000477; the log has to print the short form, 1.2. Frame 90 gives
    // the time 1.5.
    log.write({"sound", {{"op", "volume"}, {"channel", "effects"}, {"asked", 1.2f}, {"value", 1}}});
    frame_ = 91;
    log.write({"store", {{"op", "set"}, {"key", "MusicSound"}, {"type", "float"}, {"value", 0.7f}}});
    log.write({"java", {{"method", "bannerAdTop"}, {"args", std::vector<eng::JsonValue>{}}, {"ok", true}}});
    log.write({"error", {{"msg", "missing \"a.png\"\n"}}});
    log.write({"end", {}});

    // Read before closing: nothing may wait in a buffer.
    EXPECT_EQ(readText(path),
              "{\"t\":0,\"ev\":\"scene\",\"name\":\"SpaView\"}\n"
              "{\"t\":1.5,\"ev\":\"sound\",\"op\":\"volume\",\"channel\":\"effects\",\"asked\":1.2,"
              "\"value\":1}\n"
              "{\"t\":1.5167,\"ev\":\"store\",\"op\":\"set\",\"key\":\"MusicSound\",\"type\":"
              "\"float\",\"value\":0.7}\n"
              "{\"t\":1.5167,\"ev\":\"java\",\"method\":\"bannerAdTop\",\"args\":[],\"ok\":true}\n"
              "{\"t\":1.5167,\"ev\":\"error\",\"msg\":\"missing \\\"a.png\\\"\\n\"}\n"
              "{\"t\":1.5167,\"ev\":\"end\"}\n");

    log.close();
    log.write({"scene", {{"name", "Late"}}});  // a closed log takes nothing
    EXPECT_EQ(readText(path).find("Late"), std::string::npos);
}

TEST_F(EventLogFile, OpeningEmptiesAnOldLog) {
    std::string path = (dir_ / "run.jsonl").string();
    // The temporary stream closes at the end of this statement, so the old line is on disk before
    // the log opens the file.
    std::ofstream(path) << "old line\n";
    EventLog log([] { return int64_t(0); });
    std::string error;
    ASSERT_TRUE(log.open(path, error)) << error;
    log.write({"end", {}});
    EXPECT_EQ(readText(path), "{\"t\":0,\"ev\":\"end\"}\n");
}

TEST_F(EventLogFile, APathThatCannotBeCreatedIsAnError) {
    // A plain file stands where the log's parent folder would have to be, so the folder cannot be
    // made.
    std::ofstream(dir_ / "plain-file") << "x";
    EventLog log([] { return int64_t(0); });
    std::string error;
    EXPECT_FALSE(log.open((dir_ / "plain-file" / "run.jsonl").string(), error));
    EXPECT_NE(error.find("plain-file"), std::string::npos) << error;
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.open(dir_.string(), error));  // a folder, not a file
    log.write({"end", {}});                         // and writing to it does nothing
}

TEST(EventLog, DashWritesToStandardOutput) {
    int64_t frame = 1;
    // Frame 1 gives the stamp 0.0167 on standard output as it does in a file.
    EventLog log([&] { return frame; });
    std::string error;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(log.open("-", error)) << error;
    log.write({"event", {{"name", "SpaViewStart"}}});
    log.close();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "{\"t\":0.0167,\"ev\":\"event\",\"name\":\"SpaViewStart\"}\n");
}

}  // namespace

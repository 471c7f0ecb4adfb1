#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "errors/vdErrors.h"
#include "tests/support/TempDir.h"

using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

namespace {

std::string lastText(const MessageLog& log) { return log.entries().back().text; }

}  // namespace

TEST(MessageLog, PlaceholdersAreFilledInOrder)
{
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"E: @2 then @1", {"A", "B"}, "E: B then A"},
        {"@1 and @1", {"x"}, "x and x"},
        {"@1!", {"@1"}, "@1!"},              // the argument's own @1 is not filled again
        {"@1 @2", {"<@2>", "B"}, "<@2> B"},  // nor its @2 by the next call
        {"no placeholder", {"x", "y"}, "no placeholder"},
        {"@1@1", {""}, ""},
        {"@10", {"A"}, "A0"},  // a plain byte match, as stored texts expect
        {"[@3|@1|@2]", {"1", "22", "333"}, "[333|1|22]"},
    };
    TempDir dir;
    MessageLog log(dir / "Logs" / "ErrorLog.txt");
    for (const auto& c : cases) {
        log.logMessage(c.text);
        for (const auto& a : c.arguments)
            log.addMessageArg(a);
        EXPECT_EQ(lastText(log), c.expected) << c.text;
        // The same message logged with its arguments in one step reads the same, and a later argument fills the
        // placeholder after them.
        const auto& a = c.arguments;
        switch (a.size()) {
        case 1: log.logMessage(c.text, {a[0]}); break;
        case 2: log.logMessage(c.text, {a[0], a[1]}); break;
        case 3: log.logMessage(c.text, {a[0], a[1], a[2]}); break;
        default: FAIL() << c.text;
        }
        EXPECT_EQ(lastText(log), c.expected) << c.text;
        EXPECT_EQ(log.argumentNumber(), a.size() + 1) << c.text;
    }
    log.logMessage("@1 @2", {"A"});
    log.addMessageArg("B");
    EXPECT_EQ(lastText(log), "A B");
    log.logError(2, 93, {"1.5"});
    EXPECT_EQ(lastText(log), fromUtf8("I: Время расчета: 1.5 [сек]"));
    log.logUtf8Message("W: @1 и @2", {"x", "y"});
    EXPECT_EQ(lastText(log), fromUtf8("W: x и y"));
}

TEST(MessageLog, ArgumentBeforeAnyMessageChangesNothing)
{
    TempDir dir;
    MessageLog log(dir / "log.txt");
    log.addMessageArg("lost");
    EXPECT_EQ(log.messageCount(), 0u);
    EXPECT_EQ(log.argumentNumber(), 1u);
    log.logMessage("@1");
    log.addMessageArg("first");
    EXPECT_EQ(lastText(log), "first");
}

TEST(MessageLog, FreeHelpersFillNumbers)
{
    const auto before = messageCount();
    logMessage("@1|@2|@3|@4");
    addMessageIntArg(-2147483647 - 1);
    addMessageIntArg(0);
    addMessageUIntArg(4294967295u);
    addMessageUInt64Arg(18446744073709551615ull);
    EXPECT_EQ(lastMessageText(true), "-2147483648|0|4294967295|18446744073709551615");
    truncateMessages(before);
}

TEST(MessageLog, TruncateDropsOnlyTheTrial)
{
    TempDir dir;
    MessageLog log(dir / "log.txt");
    log.logMessage("kept");
    const auto saved = log.messageCount();
    log.logMessage("trial 1");
    log.logMessage("trial 2");
    log.truncateMessages(saved);
    ASSERT_EQ(log.messageCount(), 1u);
    EXPECT_EQ(log.messageText(0, true), "kept");
    log.truncateMessages(5);
    EXPECT_EQ(log.messageCount(), 1u);
    EXPECT_EQ(log.messageText(7, true), "");
}

// A calculation's worker takes back the messages of a tried step while the frame's thread logs and flushes: it
// drops the messages since its mark. Cut back to a count of pending messages saved before, a flush meanwhile let the
// tried messages through.
TEST(MessageLog, ATrialTakesBackItsMessagesWhateverWasFlushedMeanwhile)
{
    TempDir dir;
    MessageLog log(dir / "Logs" / "ErrorLog.txt");
    std::vector<std::string> heard;
    log.setMessageListener([&](std::string_view text, std::string_view) { heard.emplace_back(text); });
    log.logMessage("before");
    const std::uint64_t mark = log.messageMark();
    std::thread([&log] {
        log.logMessage("frame");
        log.flushMessages();
    }).join();
    log.logMessage("tried 1");
    log.logMessage("tried 2");
    log.dropMessagesSince(mark);
    log.logMessage("after");
    log.flushMessages();
    EXPECT_EQ(heard, (std::vector<std::string>{"before", "frame", "after"}));
    // Nothing logged since the mark: nothing goes.
    log.logMessage("kept");
    log.dropMessagesSince(log.messageMark());
    EXPECT_EQ(log.messageCount(), 1u);
}

TEST(MessageLog, PrefixesAreStrippedOnRequest)
{
    struct Case {
        const char* text;
        const char* stripped;
    };
    const Case cases[] = {
        {"E: bad", "bad"}, {"I: note", "note"}, {"W: warn", "W: warn"}, {"e: low", "e: low"}, {"E:x", "E:x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stripMessagePrefix(c.text, false), c.stripped);
        EXPECT_EQ(stripMessagePrefix(c.text, true), c.text);
    }
    TempDir dir;
    MessageLog log(dir / "log.txt");
    log.logMessage("E: flushed");
    log.flushMessages();
    EXPECT_EQ(log.lastMessageText(false), "E: flushed");  // the flushed text keeps its prefix
    log.logMessage("W: pending");
    EXPECT_EQ(log.lastMessageText(false), "W: pending");
}

TEST(MessageLog, FlushWritesRecordsAndCallsTheListener)
{
    TempDir dir;
    const auto file = dir / "Logs" / "ErrorLog.txt";
    MessageLog log(file);
    std::vector<std::pair<std::string, std::string>> heard;
    log.setMessageListener([&](std::string_view text, std::string_view stamp) {
        heard.emplace_back(std::string(text), std::string(stamp));
    });

    log.logMessage("I: two\nlines");
    log.logMessage("E: \xA8");  // Ё
    log.flushMessages();
    log.logMessage("W: second flush");
    log.flushMessages();
    log.flushMessages();  // nothing pending: nothing written, nobody called

    const std::string content = readFile(file);
    ASSERT_EQ(heard.size(), 3u);
    const std::string expected = heard[0].second + "I: two\r\nlines\r\n" + heard[1].second + "E: \xD0\x81\r\n" +
                                 heard[2].second + "W: second flush\r\n";
    EXPECT_EQ(content, expected);
    EXPECT_EQ(heard[1].first, "E: \xA8");  // the listener gets the 8-bit text
    for (const auto& [text, stamp] : heard) {
        ASSERT_EQ(stamp.size(), 24u);
        EXPECT_EQ(stamp.substr(0, 2), "[ ");
        EXPECT_EQ(stamp.substr(stamp.size() - 3), " ] ");
        EXPECT_EQ(stamp[6], '.');
        EXPECT_EQ(stamp[12], ' ');
        EXPECT_EQ(stamp[15], ':');
        EXPECT_EQ(stamp[18], ':');
    }
    EXPECT_EQ(log.messageCount(), 0u);
}

// A file named Logs keeps the log file from opening; the user still sees every message at once, and
// the entries wait for the file (not shown a second time when it can be written).
TEST(MessageLog, FlushShowsEntriesAndKeepsThemWhileTheFolderCannotBeMade)
{
    TempDir dir;
    writeFile(dir / "Logs", "a file where the folder should be");
    MessageLog log(dir / "Logs" / "ErrorLog.txt");
    std::vector<std::string> heard;
    log.setMessageListener([&](std::string_view text, std::string_view) { heard.emplace_back(text); });
    log.logMessage("I: waiting");
    log.flushMessages();
    EXPECT_EQ(log.messageCount(), 1u);
    EXPECT_EQ(heard, std::vector<std::string>{"I: waiting"});

    log.logMessage("E: model error");
    log.flushMessages();
    EXPECT_EQ(log.messageCount(), 2u);
    EXPECT_EQ(heard, (std::vector<std::string>{"I: waiting", "E: model error"}));

    std::filesystem::remove(dir / "Logs");
    log.flushMessages();
    EXPECT_EQ(log.messageCount(), 0u);
    EXPECT_EQ(heard.size(), 2u);
    const std::string written = readFile(dir / "Logs" / "ErrorLog.txt");
    EXPECT_NE(written.find("I: waiting\r\n"), std::string::npos);
    EXPECT_NE(written.find("E: model error\r\n"), std::string::npos);
}

TEST(MessageLog, PendingMessagesReachTheFileAtTheEnd)
{
    TempDir dir;
    const auto file = dir / "log.txt";
    int calls = 0;
    {
        MessageLog log(file);
        log.setMessageListener([&](std::string_view, std::string_view) { ++calls; });
        log.logMessage("E: last words");
    }
    EXPECT_NE(readFile(file).find("E: last words\r\n"), std::string::npos);
    EXPECT_EQ(calls, 0);

    {
        MessageLog log(dir / "gone" / "Logs" / "ErrorLog.txt");
        log.logMessage("E: nowhere to go");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

TEST(MessageLog, NotifyShowsTheLastEntryAndKeepsIt)
{
    TempDir dir;
    MessageLog log(dir / "log.txt");
    std::vector<std::string> heard;
    log.setMessageListener([&](std::string_view text, std::string_view) { heard.emplace_back(text); });
    log.notifyLastMessage();
    EXPECT_TRUE(heard.empty());
    log.logMessage("a");
    log.logMessage("b");
    log.notifyLastMessage();
    EXPECT_EQ(heard, std::vector<std::string>{"b"});
    log.flushMessages();
    EXPECT_EQ(heard, (std::vector<std::string>{"b", "a", "b"}));
}

TEST(MessageLog, ErrorTextsAreConvertedFromUtf8)
{
    TempDir dir;
    MessageLog log(dir / "log.txt");
    const std::string utf8 = vd::errorText(0, 1);
    ASSERT_FALSE(utf8.empty());
    log.logError(0, 1);
    EXPECT_EQ(lastText(log), fromUtf8(utf8));
    log.logError(9999, 9999);  // unknown pair: an empty entry, arguments still counted
    log.addMessageArg("x");
    EXPECT_EQ(lastText(log), "");
    EXPECT_EQ(log.argumentNumber(), 2u);
}

// Callers and checks see what a message was made of: its numbers, its arguments, and every flush.
TEST(MessageLog, EntriesKeepTheirNumbersAndArguments)
{
    TempDir dir;
    MessageLog log(dir / "Logs" / "ErrorLog.txt");
    std::vector<LogMessage> seen;
    log.setEntryObserver([&](const LogMessage& entry) { seen.push_back(entry); });
    const auto flushesBefore = log.flushCount();

    log.logError(3, 82);
    log.addMessageArg("first");
    log.addMessageArg("");
    log.logMessage("plain @1");
    log.addMessageArg("x");
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(std::make_pair(log.entries()[0].group, log.entries()[0].code), std::make_pair(3, 82));
    EXPECT_EQ(log.entries()[0].args, (std::vector<std::string>{"first", ""}));
    EXPECT_EQ(std::make_pair(log.entries()[1].group, log.entries()[1].code), std::make_pair(0, 0));
    EXPECT_EQ(log.entries()[1].text, "plain x");

    log.flushMessages();
    log.flushMessages();  // nothing pending, but the request is counted
    EXPECT_EQ(log.flushCount(), flushesBefore + 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, 82);
    EXPECT_EQ(seen[1].args, (std::vector<std::string>{"x"}));
}

// A message that already holds Windows line ends (a line quoted from a file written on Windows) keeps
// one CR LF per line in the log file, as a bare line feed does.
TEST(MessageLog, WindowsLineEndsInATextAreNotDoubled)
{
    TempDir dir;
    const auto file = dir / "Logs" / "ErrorLog.txt";
    MessageLog log(file);
    std::string stamp;
    log.setMessageListener([&](std::string_view, std::string_view s) { stamp = std::string(s); });
    log.logMessage("I: first\r\nsecond\nthird\rfourth");
    log.flushMessages();
    EXPECT_EQ(readFile(file), stamp + "I: first\r\nsecond\r\nthird\rfourth\r\n");
}

// A calculation logs on its worker thread while the frame's thread logs and flushes (a stop request, a
// message of the frame): every message keeps its own arguments and reaches the file and the listener
// once, each thread's messages in the order that thread logged them. Thread a fills its arguments call by
// call, thread b logs each message with its arguments in one step.
TEST(MessageLog, ThreadsLoggingAtOnceKeepTheirOwnArguments)
{
    constexpr int kPerThread = 4000;
    for (const bool flushMeanwhile : {false, true}) {
        TempDir dir;
        const auto file = dir / "Logs" / "ErrorLog.txt";
        MessageLog log(file);
        std::vector<std::string> heard;
        log.setMessageListener([&](std::string_view text, std::string_view) { heard.emplace_back(text); });
        std::atomic<int> ready{0};
        auto startTogether = [&ready] {
            ++ready;
            while (ready.load() < 3) {}
        };
        auto writer = [&](char name) {
            startTogether();
            const std::string first(1, name);
            for (int i = 0; i < kPerThread; ++i) {
                const std::string second = name + std::to_string(i);
                if (name == 'a') {
                    log.logMessage("@1 @2");
                    log.addMessageArg(first);
                    log.addMessageArg(second);
                } else {
                    log.logMessage("@1 @2", {first, second});
                }
            }
        };
        std::thread a(writer, 'a');
        std::thread b(writer, 'b');
        startTogether();
        for (int i = 0; flushMeanwhile && i < 200; ++i)
            log.flushMessages();
        a.join();
        b.join();
        if (!flushMeanwhile) {
            ASSERT_EQ(log.messageCount(), 2u * kPerThread);
        }
        log.flushMessages();

        // A flush on another thread may take a message of a before its arguments, never one of b; every other
        // message reads "x xN" with its own thread's name twice.
        ASSERT_EQ(heard.size(), 2u * kPerThread) << flushMeanwhile;
        int next[2] = {0, 0};
        int whole[2] = {0, 0};
        for (const std::string& text : heard) {
            if (flushMeanwhile && text.find('@') != std::string::npos) {
                EXPECT_EQ(text.find('b'), std::string::npos) << text;
                continue;
            }
            ASSERT_GE(text.size(), 4u) << text;
            ASSERT_TRUE(text[0] == 'a' || text[0] == 'b') << text;
            ASSERT_EQ(text.substr(1, 2), std::string(" ") + text[0]) << text;
            const int thread = text[0] - 'a';
            const int number = std::stoi(text.substr(3));
            EXPECT_GE(number, next[thread]) << text;
            next[thread] = number + 1;
            ++whole[thread];
        }
        EXPECT_EQ(whole[1], kPerThread) << flushMeanwhile;
        if (!flushMeanwhile) {
            EXPECT_EQ(whole[0], kPerThread);
        }
        EXPECT_EQ(log.messageCount(), 0u);
        const std::string content = readFile(file);
        EXPECT_EQ(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')), 2u * kPerThread);
    }
}

// A message far longer than any line buffer (a quoted model text, a long path list) and an argument as long
// reach the file and the listener whole.
TEST(MessageLog, AMessageOfAMegabyteIsWrittenWhole)
{
    TempDir dir;
    const auto file = dir / "Logs" / "ErrorLog.txt";
    MessageLog log(file);
    std::string heard, stamp;
    log.setMessageListener([&](std::string_view text, std::string_view s) {
        heard = std::string(text);
        stamp = std::string(s);
    });
    const std::string head(1 << 20, 'a'), argument(1 << 20, 'b');
    log.logMessage("E: " + head + "@1.");
    log.addMessageArg(argument);
    log.flushMessages();
    const std::string expected = "E: " + head + argument + ".";
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(readFile(file), stamp + expected + "\r\n");
}

// The stamp is the local time as strftime writes it with the same fields: "[ YYYY.MM.DD hh:mm:ss ] ". The clock
// is read before and after, so a second that turns meanwhile gives one of the two.
TEST(MessageLog, StampsReadTheLocalTime)
{
    auto formatted = [](std::time_t t) {
        std::tm local{};
        localtime_r(&t, &local);
        char text[64];
        std::strftime(text, sizeof text, "[ %Y.%m.%d %H:%M:%S ] ", &local);
        return std::string(text);
    };
    const std::string before = formatted(std::time(nullptr));
    const std::string stamp = makeMessageStamp();
    const std::string after = formatted(std::time(nullptr));
    EXPECT_TRUE(stamp == before || stamp == after) << stamp << " | " << before << " | " << after;
}

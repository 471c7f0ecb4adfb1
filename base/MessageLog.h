// The process-wide log of user messages: messages are appended, their "@n" placeholders filled in
// order, and flushing writes them to Logs/ErrorLog.txt and hands each to the frame's listener.
// A calculation's worker thread logs while the frame's thread logs and flushes too: the log is locked, and
// an argument fills the last message of the thread that adds it. A message logged with its arguments in one
// call reaches a flush on any thread whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// One pending message. Texts are Windows-1251.
struct LogMessage {
    std::string text;
    std::string stamp;  // "[ YYYY.MM.DD hh:mm:ss ] "
    // Byte ranges [begin, end) of the text that arguments filled in: placeholders inside an argument
    // are the argument's own text and are never filled again.
    std::vector<std::pair<std::size_t, std::size_t>> argumentSpans;
    // The (group, code) of a message logged by its numbers; 0 for a message given as text.
    int group = 0;
    int code = 0;
    // The argument texts in the order they were added.
    std::vector<std::string> args;
    // Already handed to the listener by a flush that could not write the file: the entry waits for the
    // file only.
    bool shown = false;
    // The thread that logged the message, whose arguments fill it, and the number n of the "@n" its next
    // argument fills.
    std::thread::id thread;
    std::uint64_t nextArgument = 1;
    // The number of the message in the order of logging (see MessageLog::messageMark).
    std::uint64_t sequence = 0;
};

// Receives every flushed (and every notified) message: the text (Windows-1251) and its stamp.
using MessageListener = std::function<void(std::string_view text, std::string_view stamp)>;
// Receives every flushed message whole, numbers and arguments included (for checks of what was reported).
using MessageEntryObserver = std::function<void(const LogMessage& entry)>;

class MessageLog {
public:
    // The one log of the program; its file is errorLogPath().
    static MessageLog& instance();

    // A log of its own writing to the given file (used by the one instance and by tests).
    explicit MessageLog(std::filesystem::path logFile);
    // Pending messages are written to the file rather than lost (the listener is not called), as
    // long as the folder holding the Logs folder still exists.
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    MessageLog& logError(int group, int code);
    MessageLog& logMessage(std::string_view cp1251);
    MessageLog& logUtf8Message(std::string_view utf8);
    // A message with its arguments (Windows-1251, for @1, @2, ... in order) appended in one step under the
    // lock: a flush on another thread takes it whole or not at all, never before its placeholders are filled.
    MessageLog& logError(int group, int code, std::initializer_list<std::string_view> args);
    MessageLog& logMessage(std::string_view cp1251, std::initializer_list<std::string_view> args);
    MessageLog& logUtf8Message(std::string_view utf8, std::initializer_list<std::string_view> args);
    void addMessageArg(std::string_view cp1251);

    std::uint64_t messageCount() const;
    void truncateMessages(std::uint64_t count);
    // A mark of what is logged from now on, and the dropping of the messages still pending that were logged since a
    // mark: unlike a count of pending messages, a mark is not moved by a flush meanwhile (a flush on another thread
    // took the count below the one saved, and a trial cut back to it kept its messages).
    std::uint64_t messageMark() const;
    void dropMessagesSince(std::uint64_t mark);
    void notifyLastMessage();
    void flushMessages();
    void setMessageListener(MessageListener listener);
    void setEntryObserver(MessageEntryObserver observer);
    // How many times the log was asked to flush.
    std::uint64_t flushCount() const;

    std::string messageText(std::uint64_t index, bool keepPrefix) const;
    std::string lastMessageText(bool keepPrefix) const;

    // The pending entries, for checks made while no other thread logs.
    const std::vector<LogMessage>& entries() const { return entries_; }
    const std::filesystem::path& logFilePath() const { return logFilePath_; }
    std::uint64_t argumentNumber() const;

private:
    void append(std::string text, int group, int code, std::initializer_list<std::string_view> args = {});

    // Guards the entries and the figures below; flushMutex_ keeps flushes one at a time, so that the file
    // and the listener get the messages in the order they were logged. The listener and the observer are
    // called with flushMutex_ only: they may log (and flush) again.
    mutable std::mutex mutex_;
    std::recursive_mutex flushMutex_;
    std::vector<LogMessage> entries_;
    std::string lastFlushedText_;
    std::uint64_t argumentNumber_ = 1;
    // Written under mutex_; read without it where a run marks the log at every step and drops what a failed
    // step logged (nothing, mostly), so that the run's thread takes no lock for it.
    std::atomic<std::uint64_t> nextSequence_{0};
    MessageListener listener_;
    MessageEntryObserver observer_;
    std::uint64_t flushCount_ = 0;
    std::filesystem::path logFilePath_;
};

// The stamp of the current local time; throws std::runtime_error when the local time is unavailable.
std::string makeMessageStamp();

// The text without a leading "E: " or "I: " unless keepPrefix; "W: " is always kept.
std::string_view stripMessagePrefix(std::string_view text, bool keepPrefix);

// Free functions on MessageLog::instance().
MessageLog& logError(int group, int code);
MessageLog& logMessage(std::string_view cp1251);
MessageLog& logUtf8Message(std::string_view utf8);
MessageLog& logError(int group, int code, std::initializer_list<std::string_view> args);
MessageLog& logMessage(std::string_view cp1251, std::initializer_list<std::string_view> args);
MessageLog& logUtf8Message(std::string_view utf8, std::initializer_list<std::string_view> args);
void addMessageArg(std::string_view cp1251);
void addMessageIntArg(std::int32_t value);
void addMessageUIntArg(std::uint32_t value);
void addMessageUInt64Arg(std::uint64_t value);
std::uint64_t messageCount();
void truncateMessages(std::uint64_t count);
std::uint64_t messageMark();
void dropMessagesSince(std::uint64_t mark);
void notifyLastMessage();
void flushMessages();
void setMessageListener(MessageListener listener);
std::string messageText(std::uint64_t index, bool keepPrefix);
std::string lastMessageText(bool keepPrefix);

// Helpers for the usual sequences: the message with its arguments in placeholder order, in one step.
void logErrorArg(int group, int code, std::string_view text);
void logErrorArgs2(int group, int code, std::string_view text1, std::string_view text2);
void logErrorArgInt(int group, int code, std::string_view text, std::int32_t number);
void logErrorArgInt2(int group, int code, std::string_view text, std::int32_t number1, std::int32_t number2);
void logErrorUInt(int group, int code, std::uint32_t number);

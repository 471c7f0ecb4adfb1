/*
 * Collects messages in memory under one lock and later writes them to a file in batches, handing
 * each to the listener and the observer on the way. Logging builds a whole entry first, with its
 * stamp and filled placeholders, and then appends it under mutex_ with the next sequence number.
 * Marks, drops and truncation act on entries still pending; a flush swaps these out and works on
 * its own batch. Where both mutexes are needed, flushMutex_ is taken before mutex_. The free
 * functions at the end forward to the single shared log.
 */
#include "base/MessageLog.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "base/AppPaths.h"
#include "base/TextCodec.h"
#include "errors/vdErrors.h"

std::string makeMessageStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // A time of -1 is how std::time reports failure. localtime_r fills the caller's own struct, so
    // threads that log at once share no buffer.
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    // tm_year counts from 1900 and tm_mon from 0: the values 125 and 0 print as 2025.01.
    return fmt::format("[ {:04}.{:02}.{:02} {:02}:{:02}:{:02} ] ", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

// The result is a view into the given text and is valid no longer than that text. One prefix at
// most goes: "E: no file" gives "no file".
std::string_view stripMessagePrefix(std::string_view text, bool keepPrefix)
{
    if (!keepPrefix && (text.starts_with("E: ") || text.starts_with("I: ")))
        return text.substr(3);
    return text;
}

MessageLog& MessageLog::instance()
{
    // Built on first use, which the language makes safe between threads. The path is worked out
    // once here, so a later change of userDataDir does not move the log.
    static MessageLog log(AppPaths::instance().userDataDir / "Logs" / "ErrorLog.txt");
    return log;
}

MessageLog::MessageLog(std::filesystem::path logFile) : logFilePath_(std::move(logFile)) {}

MessageLog::~MessageLog()
{
    // At exit the frame that installed the listener is gone: only the file gets the last messages.
    // A user data folder that has gone meanwhile (a test's temporary folder) is not made again.
    {
        // The lock ends with this block because the flush below takes mutex_ itself, and that
        // mutex is not recursive.
        std::lock_guard lock(mutex_);
        listener_ = nullptr;
        observer_ = nullptr;
    }
    try {
        std::error_code ec;
        // Two steps up from Logs/ErrorLog.txt is the user data folder. The check comes before the
        // flush, which would create missing folders; a path too short to have such a folder is
        // flushed without it.
        const auto home = logFilePath_.parent_path().parent_path();
        if (home.empty() || std::filesystem::is_directory(home, ec))
            flushMessages();
    } catch (...) {
    }
}

namespace {

// Fills the placeholder of the entry's next argument with the argument and moves on to the next one.
void fillNextArgument(LogMessage& entry, std::string_view argument)
{
    // The argument is recorded even when the text has no placeholder for it, so args holds the
    // full list for the observer.
    entry.args.emplace_back(argument);
    const std::string pattern = fmt::format("@{}", entry.nextArgument);
    auto insideArgument = [&entry](std::size_t pos, std::size_t len) {
        for (const auto& [begin, end] : entry.argumentSpans)
            if (pos < end && pos + len > begin)
                return true;
        return false;
    };
    std::size_t pos = 0;
    while ((pos = entry.text.find(pattern, pos)) != std::string::npos) {
        if (insideArgument(pos, pattern.size())) {
            ++pos;
            continue;
        }
        entry.text.replace(pos, pattern.size(), argument);
        const std::ptrdiff_t shift =
            static_cast<std::ptrdiff_t>(argument.size()) - static_cast<std::ptrdiff_t>(pattern.size());
        // Arguments already placed to the right move with the text. With "@2 @1" and the arguments
        // "abc" and "x", the first gives the span [3, 6); filling "@2" shortens the text by one
        // and the span becomes [2, 5).
        for (auto& span : entry.argumentSpans) {
            if (span.first >= pos + pattern.size()) {
                span.first = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span.first) + shift);
                span.second = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span.second) + shift);
            }
        }
        entry.argumentSpans.emplace_back(pos, pos + argument.size());
        // Continuing behind the inserted text keeps an argument that itself contains the pattern
        // from being filled again without end. Further occurrences of the same placeholder get the
        // same argument.
        pos += argument.size();
    }
    // Advances also when nothing matched, so the second argument goes to "@2" whether or not the
    // text had an "@1".
    ++entry.nextArgument;
}

}  // namespace

void MessageLog::append(std::string text, int group, int code, std::initializer_list<std::string_view> args)
{
    // The stamp is made before anything else, so if it throws, nothing has been logged.
    std::string stamp = makeMessageStamp();
    LogMessage entry;
    entry.text = std::move(text);
    entry.stamp = std::move(stamp);
    entry.group = group;
    entry.code = code;
    entry.thread = std::this_thread::get_id();
    // The arguments are in before the entry is in the log, where a flush may take it.
    for (std::string_view argument : args)
        fillNextArgument(entry, argument);
    std::lock_guard lock(mutex_);
    argumentNumber_ = entry.nextArgument;
    // Numbering and appending happen under the same lock, which keeps entries_ sorted by sequence.
    // A thread that sees the raised number before the entry is in still has to wait for the lock
    // to drop it.
    entry.sequence = nextSequence_.fetch_add(1, std::memory_order_release);
    entries_.push_back(std::move(entry));
}

MessageLog& MessageLog::logError(int group, int code)
{
    // The entry's text is kept in Windows-1251, hence the conversion. Placeholders stay in it
    // until addMessageArg fills them.
    append(fromUtf8(vd::errorText(group, code)), group, code);
    return *this;
}

MessageLog& MessageLog::logMessage(std::string_view cp1251)
{
    append(std::string(cp1251), 0, 0);
    return *this;
}

MessageLog& MessageLog::logUtf8Message(std::string_view utf8)
{
    append(fromUtf8(utf8), 0, 0);
    return *this;
}

MessageLog& MessageLog::logError(int group, int code, std::initializer_list<std::string_view> args)
{
    append(fromUtf8(vd::errorText(group, code)), group, code, args);
    return *this;
}

MessageLog& MessageLog::logMessage(std::string_view cp1251, std::initializer_list<std::string_view> args)
{
    append(std::string(cp1251), 0, 0, args);
    return *this;
}

MessageLog& MessageLog::logUtf8Message(std::string_view utf8, std::initializer_list<std::string_view> args)
{
    append(fromUtf8(utf8), 0, 0, args);
    return *this;
}

void MessageLog::addMessageArg(std::string_view argument)
{
    std::lock_guard lock(mutex_);
    // The last message of this thread: another thread's message logged meanwhile is not this one's.
    const std::thread::id self = std::this_thread::get_id();
    auto own =
        std::find_if(entries_.rbegin(), entries_.rend(), [self](const LogMessage& e) { return e.thread == self; });
    // With no pending message from this thread, for instance after a flush took it, the argument
    // is discarded.
    if (own == entries_.rend())
        return;
    fillNextArgument(*own, argument);
    argumentNumber_ = own->nextArgument;
}

std::uint64_t MessageLog::messageCount() const
{
    // Counts pending entries only, so the figure falls when a flush takes them.
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::uint64_t MessageLog::flushCount() const
{
    std::lock_guard lock(mutex_);
    return flushCount_;
}

std::uint64_t MessageLog::argumentNumber() const
{
    // One figure for all threads: the next placeholder number of whichever message was last
    // appended or given an argument.
    std::lock_guard lock(mutex_);
    return argumentNumber_;
}

void MessageLog::setMessageListener(MessageListener listener)
{
    // A flush already under way works with its own copy and goes on calling the previous listener.
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void MessageLog::setEntryObserver(MessageEntryObserver observer)
{
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void MessageLog::truncateMessages(std::uint64_t count)
{
    std::lock_guard lock(mutex_);
    // The test lets resize only shrink the log; a larger count would otherwise add blank entries.
    if (count < entries_.size())
        entries_.resize(static_cast<std::size_t>(count));
}

// The number the next message will get. With a mark of 5, the messages logged next are 5 and 6;
// dropping since 5 removes both, and the one after them is 7, as numbers are not reused.
std::uint64_t MessageLog::messageMark() const { return nextSequence_.load(std::memory_order_acquire); }

void MessageLog::dropMessagesSince(std::uint64_t mark)
{
    // Nothing logged since the mark: nothing to drop, and no lock to take.
    if (nextSequence_.load(std::memory_order_acquire) <= mark)
        return;
    std::lock_guard lock(mutex_);
    // The entries stay in the order of logging: those since the mark are the last ones.
    entries_.erase(std::partition_point(entries_.begin(), entries_.end(),
                                        [mark](const LogMessage& e) { return e.sequence < mark; }),
                   entries_.end());
}

void MessageLog::notifyLastMessage()
{
    std::string text, stamp;
    MessageListener listener;
    {
        std::lock_guard lock(mutex_);
        if (entries_.empty() || !listener_)
            return;
        // Copies are taken because the listener runs without the lock, when another thread may
        // already have removed the entry. The entry stays pending and is not marked shown, so a
        // later flush hands it over again.
        text = entries_.back().text;
        stamp = entries_.back().stamp;
        listener = listener_;
    }
    listener(text, stamp);
}

void MessageLog::flushMessages()
{
    std::lock_guard flushing(flushMutex_);
    MessageListener listener;
    MessageEntryObserver observer;
    {
        std::lock_guard lock(mutex_);
        // Counts requests, including those that find nothing to write.
        ++flushCount_;
        if (entries_.empty())
            return;
        listener = listener_;
        observer = observer_;
    }
    std::error_code ec;
    const auto folder = logFilePath_.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            // The entries wait for a flush that can write the file, but the user sees them now, once.
            if (!listener)
                return;
            std::vector<std::pair<std::string, std::string>> unseen;
            {
                std::lock_guard lock(mutex_);
                for (LogMessage& entry : entries_) {
                    if (!entry.shown) {
                        // Marked under the lock before the listener runs, so a flush started from
                        // inside the listener does not show the same entry twice.
                        entry.shown = true;
                        unseen.emplace_back(entry.text, entry.stamp);
                    }
                }
            }
            for (const auto& [text, stamp] : unseen)
                listener(text, stamp);
            return;
        }
    }
    // The entries leave the log before they are written: what the listener or another thread logs
    // meanwhile waits for the next flush.
    std::vector<LogMessage> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(entries_);
        // The batch can be empty despite the earlier check, since another thread may have dropped
        // or truncated the entries between the two locks.
        if (!batch.empty())
            lastFlushedText_ = batch.back().text;
    }
    if (batch.empty())
        return;
    // Binary mode keeps the library from translating line ends, which the loop below writes
    // itself.
    std::ofstream file(logFilePath_, std::ios::binary | std::ios::app);
    for (const LogMessage& entry : batch) {
        if (file) {
            std::string record = entry.stamp;
            // Starts afresh for each entry. A bare line feed gains a carriage return, while an
            // existing CR LF pair passes unchanged.
            char previous = 0;
            for (char ch : toUtf8(entry.text)) {
                // Every line ends with CR LF, also one that already ends so.
                if (ch == '\n' && previous != '\r')
                    record += '\r';
                record += ch;
                previous = ch;
            }
            record += "\r\n";
            file.write(record.data(), static_cast<std::streamsize>(record.size()));
        }
        if (listener && !entry.shown)
            listener(entry.text, entry.stamp);
        // Entries the listener saw earlier still come here, because the branch for a missing
        // folder does not call the observer.
        if (observer)
            observer(entry);
    }
}

std::string MessageLog::messageText(std::uint64_t index, bool keepPrefix) const
{
    std::lock_guard lock(mutex_);
    if (index >= entries_.size())
        return {};
    // The stripped view points into the entry, so it is copied to a string while the lock is still
    // held.
    return std::string(stripMessagePrefix(entries_[static_cast<std::size_t>(index)].text, keepPrefix));
}

std::string MessageLog::lastMessageText(bool keepPrefix) const
{
    std::lock_guard lock(mutex_);
    // After a flush has emptied the log, the text it saved stands in, so the last message can
    // still be asked for.
    if (entries_.empty())
        return lastFlushedText_;
    return std::string(stripMessagePrefix(entries_.back().text, keepPrefix));
}

MessageLog& logError(int group, int code) { return MessageLog::instance().logError(group, code); }
MessageLog& logMessage(std::string_view text) { return MessageLog::instance().logMessage(text); }
MessageLog& logUtf8Message(std::string_view text) { return MessageLog::instance().logUtf8Message(text); }
MessageLog& logError(int group, int code, std::initializer_list<std::string_view> args)
{
    return MessageLog::instance().logError(group, code, args);
}
MessageLog& logMessage(std::string_view text, std::initializer_list<std::string_view> args)
{
    return MessageLog::instance().logMessage(text, args);
}
MessageLog& logUtf8Message(std::string_view text, std::initializer_list<std::string_view> args)
{
    return MessageLog::instance().logUtf8Message(text, args);
}
void addMessageArg(std::string_view text) { MessageLog::instance().addMessageArg(text); }
// The number becomes decimal text and follows the same path as a text argument, so this thread
// needs a pending message to receive it.
void addMessageIntArg(std::int32_t value) { addMessageArg(fmt::format("{}", value)); }
void addMessageUIntArg(std::uint32_t value) { addMessageArg(fmt::format("{}", value)); }
void addMessageUInt64Arg(std::uint64_t value) { addMessageArg(fmt::format("{}", value)); }
std::uint64_t messageCount() { return MessageLog::instance().messageCount(); }
void truncateMessages(std::uint64_t count) { MessageLog::instance().truncateMessages(count); }
std::uint64_t messageMark() { return MessageLog::instance().messageMark(); }
void dropMessagesSince(std::uint64_t mark) { MessageLog::instance().dropMessagesSince(mark); }
void notifyLastMessage() { MessageLog::instance().notifyLastMessage(); }
void flushMessages() { MessageLog::instance().flushMessages(); }
void setMessageListener(MessageListener listener) { MessageLog::instance().setMessageListener(std::move(listener)); }
std::string messageText(std::uint64_t index, bool keepPrefix)
{
    return MessageLog::instance().messageText(index, keepPrefix);
}
std::string lastMessageText(bool keepPrefix) { return MessageLog::instance().lastMessageText(keepPrefix); }

void logErrorArg(int group, int code, std::string_view text) { logError(group, code, {text}); }

void logErrorArgs2(int group, int code, std::string_view text1, std::string_view text2)
{
    logError(group, code, {text1, text2});
}

void logErrorArgInt(int group, int code, std::string_view text, std::int32_t number)
{
    // The formatted number is a temporary that lives until the whole call ends, and append copies
    // each argument, so the view to it stays valid long enough.
    logError(group, code, {text, fmt::format("{}", number)});
}

void logErrorArgInt2(int group, int code, std::string_view text, std::int32_t number1, std::int32_t number2)
{
    // The list order decides the placeholders: text fills "@1", number1 "@2" and number2 "@3".
    logError(group, code, {text, fmt::format("{}", number1), fmt::format("{}", number2)});
}

void logErrorUInt(int group, int code, std::uint32_t number) { logError(group, code, {fmt::format("{}", number)}); }

#include "cosim/flowvision/Driver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

namespace Mekvora::Cosim::FlowVision {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void IoFail(const char* operation, int error)
{
    throw std::runtime_error(std::string(operation) + ": " + std::strerror(error));
}

Clock::time_point DeadlineAfter(std::optional<double> seconds)
{
    if (!seconds || !(*seconds < 1e9))
        return Clock::time_point::max();
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*seconds));
}

int MillisecondsLeft(Clock::time_point deadline)
{
    if (deadline == Clock::time_point::max())
        return -1;
    // Rounded up: a wait that ends before its deadline would be taken for something else than a time-out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

}  // namespace

// A socket that another thread may cut: Abort shuts it down and wakes every wait on it; the descriptor is
// closed only when the last holder lets it go, so a task never reads from a number that was reused.
class Driver::Endpoint {
public:
    explicit Endpoint(int fd) : fd_(fd), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Endpoint()
    {
        if (fd_ >= 0)
            close(fd_);
        if (wake_ >= 0)
            close(wake_);
    }
    int Fd() const { return fd_; }
    bool Aborted() const { return aborted_.load(); }
    void Abort()
    {
        aborted_.store(true);
        shutdown(fd_, SHUT_RDWR);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
    }

    // Waits until the socket is ready for events; throws with the operation's name when the socket was
    // cut or the deadline passed.
    void Wait(short events, Clock::time_point deadline, const char* operation) const
    {
        if (!WaitUntil(events, deadline, operation))
            IoFail(operation, ETIMEDOUT);
    }
    // The same, with false when the time came first.
    bool WaitUntil(short events, Clock::time_point until, const char* operation) const
    {
        for (;;) {
            if (Aborted())
                IoFail(operation, ECANCELED);
            pollfd fds[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
            const int ready = poll(fds, 2, MillisecondsLeft(until));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                IoFail(operation, errno);
            }
            if (Aborted() || (fds[1].revents & POLLIN))
                IoFail(operation, ECANCELED);
            if (ready == 0)
                return false;
            if (fds[0].revents)
                return true;
        }
    }

    void WriteAll(const char* data, std::size_t size, Clock::time_point deadline) const
    {
        while (size > 0) {
            const ssize_t n = send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                data += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                Wait(POLLOUT, deadline, "write");
                continue;
            }
            IoFail("write", n < 0 ? errno : EPIPE);
        }
    }

private:
    const int fd_;
    const int wake_;
    std::atomic<bool> aborted_{false};
};

namespace {

// The connection as the answer reader sees it.
class SocketSource : public ByteSource {
public:
    SocketSource(const Driver::Endpoint& endpoint, Clock::time_point deadline)
        : endpoint_(endpoint), deadline_(deadline)
    {
    }
    std::size_t ReadSome(char* dst, std::size_t capacity, const char* operation) override
    {
        for (;;) {
            const ssize_t n = recv(endpoint_.Fd(), dst, capacity, MSG_DONTWAIT);
            if (n > 0)
                return static_cast<std::size_t>(n);
            if (n == 0)
                throw std::runtime_error(std::string(operation) + ": End of file");
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                IoFail(operation, errno);
            endpoint_.Wait(POLLIN, deadline_, operation);
        }
    }

private:
    const Driver::Endpoint& endpoint_;
    Clock::time_point deadline_;
};

// The listening endpoint of the settings: the address given, else the IPv4 loopback.
std::shared_ptr<Driver::Endpoint> Listen(const Driver::StartSettings& settings)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    const std::string address = settings.address.value_or("127.0.0.1");
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(settings.port);
        length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(settings.port);
        length = sizeof(sockaddr_in6);
    } else {
        IoFail("address", EINVAL);
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        IoFail("open", errno);
    auto endpoint = std::make_shared<Driver::Endpoint>(fd);
    // A port on which another socket listens fails here. The connection of a run that just ended, which the
    // program closed first, lingers on the port for a minute; this system refuses the bind for it unless the
    // address may be reused, which here (unlike on some other systems) still never shares a listening port.
    const int reuse = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0)
        IoFail("open", errno);
    if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0)
        IoFail("bind", errno);
    if (listen(fd, SOMAXCONN) != 0)
        IoFail("listen", errno);
    return endpoint;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool EndsWithNoCase(const std::string& text, std::string_view tail)
{
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

// Starts the program as a child process and returns its number: the start watches it until it connects, and
// a reaper takes its exit status afterwards (Reap).
pid_t Launch(const std::string& path, const std::string& argument)
{
    if (EndsWithNoCase(path, ".bat") || EndsWithNoCase(path, ".cmd"))
        IoFail("default_launcher", EACCES);
    std::vector<char*> argv;
    std::string program = path;
    std::string arg = argument;
    argv.push_back(program.data());
    if (!arg.empty())
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int reportPipe[2];
    if (pipe2(reportPipe, O_CLOEXEC) != 0)
        IoFail("default_launcher", errno);
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(reportPipe[0]);
        close(reportPipe[1]);
        IoFail("default_launcher", error);
    }
    if (child == 0) {
        close(reportPipe[0]);
        execv(argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] const auto written = write(reportPipe[1], &error, sizeof error);
        _exit(127);
    }
    close(reportPipe[1]);
    // The pipe closes on a successful exec; an error number arrives when exec failed.
    int error = 0;
    ssize_t got;
    do {
        got = read(reportPipe[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(reportPipe[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
        IoFail("default_launcher", error);
    }
    return child;
}

// Takes the exit status of a solver program whenever it ends, without anyone waiting for it.
void Reap(pid_t solver)
{
    if (solver <= 0)
        return;
    int status = 0;
    if (waitpid(solver, &status, WNOHANG) != 0)
        return;  // ended already (or not ours)
    std::thread([solver] {
        int ended = 0;
        while (waitpid(solver, &ended, 0) < 0 && errno == EINTR) {}
    }).detach();
}

// Throws when the solver program has failed before it connected (it can connect no more), with its exit code
// or signal. False when it is no longer to be watched: it ended with code 0, as a launcher does that hands over
// to the solver it started and leaves it to connect; the wait then goes on as for a solver started by hand.
bool WatchSolver(std::atomic<int>& slot, pid_t solver, const std::string& program)
{
    if (solver <= 0)
        return false;  // waitpid would take any child of the program
    int status = 0;
    const pid_t ended = waitpid(solver, &status, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR))
        return true;
    int expected = solver;
    slot.compare_exchange_strong(expected, -1);
    if (ended == solver && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return false;
    std::string how = "завершилась";
    if (ended == solver && WIFEXITED(status))
        how += " с кодом " + std::to_string(WEXITSTATUS(status));
    else if (ended == solver && WIFSIGNALED(status))
        how += " по сигналу " + std::to_string(WTERMSIG(status));
    throw std::runtime_error("Программа решателя \"" + program + "\" " + how + ", не подключившись");
}

}  // namespace

Driver::Command Driver::SplitCommand(const std::string& command)
{
    Command out;
    std::size_t p = 0;
    if (p < command.size() && command[p] == '"') {
        const std::size_t close = command.find('"', p + 1);
        if (close == std::string::npos)
            return out;
        out.program = command.substr(p + 1, close - p - 1);
        p = close + 1;
    } else {
        while (p < command.size() && command[p] != ' ' && command[p] != '\t')
            ++p;
        out.program = command.substr(0, p);
    }
    const std::size_t rest = command.find_first_not_of(" \t", p);
    if (rest != std::string::npos && rest > p)
        out.argument = command.substr(rest);
    return out;
}

std::string Driver::FindProgram(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return IsExecutableFile(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    const char* pathext = std::getenv("PATHEXT");
    std::vector<std::string> extensions{""};
    if (pathext) {
        std::string list = pathext;
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t sep = list.find_first_of(";:", start);
            const std::string ext = list.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
            if (!ext.empty())
                extensions.push_back(ext);
            if (sep == std::string::npos)
                break;
            start = sep + 1;
        }
    }
    std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t sep = folders.find(':', start);
        const std::string folder = folders.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        // An empty entry would mean the current folder, which is never searched.
        if (!folder.empty() && folder.front() == '/') {
            for (const std::string& ext : extensions) {
                const std::string candidate = folder + "/" + program + ext;
                if (IsExecutableFile(candidate))
                    return candidate;
            }
        }
        if (sep == std::string::npos)
            break;
        start = sep + 1;
    }
    return {};
}

class Driver::StatePool {
public:
    static constexpr std::size_t kBlockSize = 256;

    void* Allocate(std::size_t size)
    {
        if (size <= kBlockSize)
            for (Block& block : blocks_) {
                bool expected = false;
                if (block.used.compare_exchange_strong(expected, true, std::memory_order_acquire))
                    return block.bytes;
            }
        return ::operator new(size);
    }
    void Deallocate(void* p, std::size_t /*size*/)
    {
        for (Block& block : blocks_)
            if (p == block.bytes) {
                block.used.store(false, std::memory_order_release);
                return;
            }
        ::operator delete(p);
    }

private:
    struct Block {
        alignas(std::max_align_t) unsigned char bytes[kBlockSize];
        std::atomic<bool> used{false};
    };
    // A step holds two (its state and its result) until both ends have let go of them.
    Block blocks_[8];
};

namespace {

// Allocates from the driver's pool, which it keeps alive as long as a state made from it lives.
template <class T>
struct PoolAllocator {
    using value_type = T;
    std::shared_ptr<Driver::StatePool> pool;

    explicit PoolAllocator(std::shared_ptr<Driver::StatePool> p) : pool(std::move(p)) {}
    template <class U>
    PoolAllocator(const PoolAllocator<U>& other) : pool(other.pool)
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(pool->Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { pool->Deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>& other) const
    {
        return pool == other.pool;
    }
};

}  // namespace

Driver::Driver() : statePool_(std::make_shared<StatePool>()), worker_([this] { WorkerLoop(); }) {}

Driver::~Driver()
{
    {
        // Cut first (a blocked task then fails and lets the lock go), then forget them under the lock.
        std::lock_guard snapshot(endpointLock_);
        for (auto* endpoint : {&acceptor_, &connection_})
            if (*endpoint)
                (*endpoint)->Abort();
    }
    {
        std::lock_guard guard(lock_);
        SetEndpoint(acceptor_, nullptr);
        SetEndpoint(connection_, nullptr);
    }
    {
        std::lock_guard guard(queueLock_);
        stopping_ = true;
        queue_.clear();
        exchange_.reset();
    }
    queueSignal_.notify_all();
    worker_.join();
    Reap(solver_.exchange(-1));
}

void Driver::WorkerLoop()
{
    for (;;) {
        std::function<void()> task;
        std::optional<ExchangeRequest> exchange;
        {
            std::unique_lock guard(queueLock_);
            queueSignal_.wait(guard, [this] { return stopping_ || !queue_.empty() || exchange_; });
            if (stopping_)
                return;
            // A start posted earlier runs first: a step is posted only after the start's result was taken.
            if (!queue_.empty()) {
                task = std::move(queue_.front());
                queue_.pop_front();
            } else {
                exchange = std::move(exchange_);
                exchange_.reset();
            }
        }
        if (task) {
            task();
            continue;
        }
        try {
            exchange->promise.set_value(RunExchange(*exchange->regions, exchange->stepLength, exchange->modelTime));
        } catch (const std::exception& e) {
            exchange->promise.set_value(std::string(e.what()));
        } catch (...) {
            exchange->promise.set_exception(std::current_exception());
        }
    }
}

void Driver::Post(std::function<void()> task)
{
    {
        std::lock_guard guard(queueLock_);
        queue_.push_back(std::move(task));
    }
    queueSignal_.notify_one();
}

std::future<Driver::StartOutcome> Driver::Start(const StartSettings& settings)
{
    auto promise = std::make_shared<std::promise<StartOutcome>>();
    auto future = promise->get_future();
    const std::uint64_t endsBefore = ends_.load();
    Post([this, promise, settings, endsBefore]() {
        try {
            RunStart(settings, endsBefore);
            promise->set_value(std::nullopt);
        } catch (const std::exception& e) {
            promise->set_value(std::string(e.what()));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return future;
}

void Driver::RunStart(const StartSettings& settings, std::uint64_t endsBefore)
{
    std::shared_ptr<Endpoint> acceptor;
    pid_t solver = -1;
    std::string path;
    {
        std::lock_guard guard(lock_);
        // Ended before it began (the user cancelled at once): nothing may be left listening.
        if (ends_.load() != endsBefore)
            IoFail("accept", ECANCELED);
        // Listening or connected: the one connection of a start is not yet ended.
        if (acceptor_ || connection_)
            IoFail("open", EALREADY);
        writeLimit_ = settings.writeLimit;
        answerLimit_ = settings.answerLimit;
        acceptor = Listen(settings);
        SetEndpoint(acceptor_, acceptor);
        if (!settings.command.empty()) {
            const Command command = SplitCommand(settings.command);
            path = FindProgram(command.program);
            if (path.empty())
                throw std::runtime_error("Не удалось найти исполняемый файл команды \"" + command.program + "\"!");
            solver = Launch(path, command.argument);
            Reap(solver_.exchange(solver));
        }
    }
    // The accept runs without the lock, so that ending the connection from the caller's thread cuts it. A
    // solver program that fails first can connect no more: it is looked at every few tens of milliseconds.
    const Clock::time_point deadline = DeadlineAfter(settings.acceptLimit);
    int fd = -1;
    for (;;) {
        const Clock::time_point until =
            solver > 0 ? std::min(deadline, Clock::now() + std::chrono::milliseconds(50)) : deadline;
        if (!acceptor->WaitUntil(POLLIN, until, "accept")) {
            if (Clock::now() >= deadline)
                IoFail("accept", ETIMEDOUT);
            // Only a solver this start ran is looked at: any other child of the program is none of its business.
            if (solver > 0 && !WatchSolver(solver_, solver, path))
                solver = -1;
            continue;
        }
        fd = accept4(acceptor->Fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0)
            break;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            IoFail("accept", errno);
    }
    auto connection = std::make_shared<Endpoint>(fd);
    std::lock_guard guard(lock_);
    // Stored under the lock: an end that came meanwhile leaves nothing open behind it.
    if (acceptor->Aborted() || acceptor_ != acceptor)
        IoFail("accept", ECANCELED);
    // One connection only: the acceptor closes once it has taken it.
    acceptor_->Abort();
    SetEndpoint(acceptor_, nullptr);
    SetEndpoint(connection_, connection);
    out_.clear();
    for (std::size_t i = 0; i < settings.regionNames.size(); ++i) {
        AppendRegionNameLine(out_, i, settings.regionNames[i].size());
        out_ += settings.regionNames[i];
    }
    out_ += kInitDone;
    connection->WriteAll(out_.data(), out_.size(), DeadlineAfter(writeLimit_));
}

std::future<Driver::ExchangeOutcome> Driver::Exchange(std::vector<RegionData>& regions, double stepLength,
                                                      double modelTime)
{
    std::promise<ExchangeOutcome> promise(std::allocator_arg, PoolAllocator<char>(statePool_));
    auto future = promise.get_future();
    {
        std::lock_guard guard(queueLock_);
        if (exchange_) {
            // A step while the previous one is still waiting for the worker breaks the calling order.
            promise.set_value(std::string("write: ") + std::strerror(EBUSY));
            return future;
        }
        // Made in place from the pooled promise: a default promise would take its state from the heap.
        exchange_.emplace(ExchangeRequest{&regions, stepLength, modelTime, std::move(promise)});
    }
    queueSignal_.notify_one();
    return future;
}

Driver::ExchangeOutcome Driver::RunExchange(std::vector<RegionData>& regions, double stepLength, double modelTime)
{
    std::shared_ptr<Endpoint> connection;
    {
        std::lock_guard guard(lock_);
        connection = connection_;
        if (!connection)
            IoFail("write", EBADF);
        const Clock::time_point deadline = DeadlineAfter(writeLimit_);
        out_.clear();
        std::array<std::uint8_t, kKinematicsArraySize> array;
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const auto* kinematics = std::get_if<Kinematics>(&regions[i]);
            if (!kinematics) {
                // The regions before it have been sent.
                connection->WriteAll(out_.data(), out_.size(), deadline);
                throw std::bad_variant_access();
            }
            AppendValuesLine(out_, i);
            BuildKinematicsArray(*kinematics, array);
            out_.append(reinterpret_cast<const char*>(array.data()), array.size());
        }
        AppendContinueLine(out_, stepLength, modelTime);
        connection->WriteAll(out_.data(), out_.size(), deadline);
    }
    // The answer is read without the lock: an end from the caller's thread cuts the wait.
    in_.Clear();
    SocketSource source(*connection, DeadlineAfter(answerLimit_));
    return ReadAnswer(source, in_, regions);
}

void Driver::End(std::string_view message)
{
    ends_.fetch_add(1);
    // The solver program goes on by itself; its exit status is taken whenever it ends.
    Reap(solver_.exchange(-1));
    // At most 200 ms for the lock, polled: a timed wait on the steady clock is not seen by the thread sanitizer of
    // the toolchain, which then takes the guarded reads below for races.
    std::unique_lock guard(lock_, std::defer_lock);
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(200);
    while (!guard.try_lock() && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!guard.owns_lock()) {
        // A task is still writing, perhaps to a solver that does not read: cut the connection rather than
        // wait behind it; the write then fails and lets the lock go.
        std::shared_ptr<Endpoint> acceptor, connection;
        {
            std::lock_guard snapshot(endpointLock_);
            acceptor = acceptor_;
            connection = connection_;
        }
        for (auto* endpoint : {&acceptor, &connection})
            if (*endpoint)
                (*endpoint)->Abort();
        guard.lock();
    }
    if (acceptor_) {
        acceptor_->Abort();
        SetEndpoint(acceptor_, nullptr);
    }
    if (connection_) {
        try {
            connection_->WriteAll(message.data(), message.size(), DeadlineAfter(1.0));
        } catch (const std::exception&) {
            // Ending ignores every error.
        }
        connection_->Abort();
        SetEndpoint(connection_, nullptr);
    }
}

void Driver::SetEndpoint(std::shared_ptr<Endpoint>& slot, std::shared_ptr<Endpoint> value)
{
    std::lock_guard snapshot(endpointLock_);
    slot = std::move(value);
}

void Driver::SendError() { End(kError); }
void Driver::Terminate() { End(kTerminate); }

std::uint16_t Driver::ListeningPort() const
{
    std::shared_ptr<Endpoint> acceptor;
    {
        std::lock_guard snapshot(endpointLock_);
        acceptor = acceptor_;
    }
    if (!acceptor)
        return 0;
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getsockname(acceptor->Fd(), reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return 0;
    if (storage.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

}  // namespace Mekvora::Cosim::FlowVision

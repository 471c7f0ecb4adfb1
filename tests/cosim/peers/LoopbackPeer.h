// A flow-solver stand-in for the tests: a blocking TCP client on 127.0.0.1 that a test script drives
// from its own thread (read exact bytes, read a line, send bytes), and the loads array it answers with.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cosimtest {

// A loopback port free at this moment: bound by the system's choice, then let go; 0 when none could be bound.
inline std::uint16_t FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

class LoopbackPeer {
public:
    LoopbackPeer() = default;
    ~LoopbackPeer() { Close(); }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // Connects, retrying for a minute (the driver may not listen yet, later still on a loaded machine); false when
    // it never could.
    bool Connect(std::uint16_t port, int receiveBuffer = 0)
    {
        for (int attempt = 0; attempt < 6000; ++attempt) {
            fd_ = socket(AF_INET, SOCK_STREAM, 0);
            if (receiveBuffer > 0)
                setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                return true;
            close(fd_);
            fd_ = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    // Exactly n bytes; fewer when the connection ends first.
    std::string Read(std::size_t n)
    {
        std::string out(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = recv(fd_, out.data() + got, n - got, 0);
            if (r <= 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        out.resize(got);
        return out;
    }
    // Everything until the other side closes.
    std::string ReadToEnd()
    {
        std::string out;
        char chunk[4096];
        for (;;) {
            const ssize_t r = recv(fd_, chunk, sizeof chunk, 0);
            if (r <= 0)
                return out;
            out.append(chunk, static_cast<std::size_t>(r));
        }
    }
    std::string ReadLine()
    {
        std::string out;
        char c;
        while (recv(fd_, &c, 1, 0) == 1) {
            out += c;
            if (c == '\n')
                break;
        }
        return out;
    }
    void Send(const std::string& bytes) { send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

// One block of a loads array: type, then the body.
struct Block {
    std::uint16_t type;
    std::vector<double> values;  // three for force and moment, none for the body type
};

// Connects the peer to the driver's port once the driver listens (waiting up to `waitMs` ms); false when it never
// listened or the connection failed.
template <class Driver>
bool ConnectWhenListening(LoopbackPeer& peer, const Driver& driver, int waitMs = 60000)
{
    std::uint16_t port = 0;
    for (int i = 0; i < waitMs && !(port = driver.ListeningPort()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return peer.Connect(port);
}

inline std::string LoadsArray(const std::vector<Block>& blocks, std::uint8_t version = 1, std::uint32_t count = 3)
{
    std::string out(8, '\0');
    out[0] = static_cast<char>(version);
    std::memcpy(out.data() + 1, &count, 4);
    for (const Block& b : blocks) {
        std::string header(8, '\0');
        std::memcpy(header.data(), &b.type, 2);
        const std::uint32_t elements = b.type == 1 ? 1 : 3;
        std::memcpy(header.data() + 2, &elements, 4);
        out += header;
        if (b.type == 1) {
            std::string body(8, '\0');
            body[0] = 1;
            out += body;
        } else {
            out.append(reinterpret_cast<const char*>(b.values.data()), b.values.size() * sizeof(double));
        }
    }
    return out;
}

// The usual answer block set: body type, force f, moment m.
inline std::string Loads(double fx, double fy, double fz, double mx, double my, double mz)
{
    return LoadsArray({{1, {}}, {4, {fx, fy, fz}}, {5, {mx, my, mz}}});
}

inline std::string ValuesLine(std::size_t region, std::size_t length = 88)
{
    return "MBC_VALUES 8 " + std::to_string(region) + " " + std::to_string(length) + "\n";
}

}  // namespace cosimtest

#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A TCP proxy of the tests' own between the program and the test server, on 127.0.0.1 only, that
// breaks the traffic on request: it cuts a session right after a write statement went to the
// server (the server applies it, the program never hears back), cuts before a statement is
// prepared, cuts a result after some bytes, or stops forwarding altogether.
//
// It reads the client's side packet by packet (3 bytes length, 1 byte sequence number, then the
// command byte of a command's first packet) and passes everything else through unchanged.
class TcpProxy
{
public:
    enum class Fault {
        None,
        CutAfterWriteSent, // after a prepared statement containing the keyword is executed
        CutOnPrepare,      // instead of sending the preparing of a statement with the keyword
        CutResultAfterBytes,
        StopForwarding, // until disarmed
    };

    explicit TcpProxy(int serverPort) : m_serverPort(serverPort)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 16);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { loop(); });
    }
    ~TcpProxy()
    {
        m_stop = true;
        m_thread.join();
        for (Pair &p : m_pairs)
            closePair(p);
        ::close(m_listen);
    }
    TcpProxy(const TcpProxy &) = delete;
    TcpProxy &operator=(const TcpProxy &) = delete;

    int port() const { return m_port; }
    // The commands the client has sent, each a round trip but a statement's closing (0x19):
    // of one kind (0x03 a plain query, 0x0e a ping, 0x16 a preparing, 0x17 an execution), or all.
    int commands(int kind = -1) const
    {
        if (kind >= 0) return m_commands[kind].load();
        int all = 0;
        for (const auto &c : m_commands)
            all += c.load();
        return all;
    }

    void arm(Fault fault, const QByteArray &keyword = QByteArray(), qint64 bytes = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fault = fault;
        m_keyword = keyword.toLower();
        m_bytesLeft = bytes;
        m_fired = false;
    }
    void disarm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fault = Fault::None;
        m_dropAll = true; // sessions held while forwarding stopped are ended
    }
    bool fired() const { return m_fired; }

private:
    struct Pair
    {
        int client = -1;
        int server = -1;
        QByteArray fromClient;
        bool sawPrepare = false;
        bool cutOnReply = false;
        QElapsedTimer sinceSent;
        bool silenced = false;
    };

    static bool sendAll(int fd, const char *data, qsizetype size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= n;
        }
        return true;
    }
    static void closePair(Pair &p)
    {
        if (p.client >= 0) ::close(p.client);
        if (p.server >= 0) ::close(p.server);
        p.client = p.server = -1;
    }
    void fire(Pair &p)
    {
        closePair(p);
        m_fault = Fault::None;
        m_fired = true;
    }

    void accept()
    {
        const int c = ::accept(m_listen, nullptr, nullptr);
        if (c < 0) return;
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(m_serverPort));
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(c);
            ::close(s);
            return;
        }
        Pair p;
        p.client = c;
        p.server = s;
        p.silenced = m_fault == Fault::StopForwarding;
        m_pairs.push_back(p);
    }

    // Forwards the client's complete packets, acting on the armed fault.
    void fromClient(Pair &p)
    {
        while (p.client >= 0 && p.fromClient.size() >= 4) {
            const auto *b = reinterpret_cast<const unsigned char *>(p.fromClient.constData());
            const qsizetype length = b[0] | (b[1] << 8) | (b[2] << 16);
            if (p.fromClient.size() < 4 + length) return;
            const QByteArray packet = p.fromClient.left(4 + length);
            p.fromClient.remove(0, 4 + length);
            const bool command = b[3] == 0 && length > 0;
            const unsigned char cmd = command ? b[4] : 0;
            if (command) m_commands[cmd].fetch_add(1);
            const bool matches = !m_keyword.isEmpty() && packet.mid(5).toLower().contains(m_keyword);
            if (m_fault == Fault::CutOnPrepare && cmd == 0x16 && matches) {
                fire(p);
                return;
            }
            if (m_fault == Fault::CutAfterWriteSent) {
                if (cmd == 0x16) p.sawPrepare = matches;
                if (cmd == 0x17 && p.sawPrepare) {
                    p.cutOnReply = true;
                    p.sinceSent.start();
                }
            }
            if (p.silenced) continue;
            if (!sendAll(p.server, packet.constData(), packet.size())) closePair(p);
        }
    }

    void fromServer(Pair &p, const char *data, qsizetype n)
    {
        if (p.silenced) return;
        if (p.cutOnReply) {
            // The server has answered the write: it ran. The program never hears of it.
            fire(p);
            return;
        }
        if (m_fault == Fault::CutResultAfterBytes) {
            if (n >= m_bytesLeft) {
                sendAll(p.client, data, m_bytesLeft);
                fire(p);
                return;
            }
            m_bytesLeft -= n;
        }
        if (!sendAll(p.client, data, n)) closePair(p);
    }

    void loop()
    {
        QElapsedTimer life;
        life.start();
        char buffer[65536];
        // Bounded: a test never needs its proxy for longer than ten minutes.
        while (!m_stop && life.elapsed() < 600000) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const Pair &p : m_pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            ::poll(fds.data(), nfds_t(fds.size()), 20);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_dropAll) {
                m_dropAll = false;
                for (Pair &p : m_pairs) {
                    if (p.silenced) closePair(p);
                }
            }
            if (m_fault == Fault::StopForwarding) {
                for (Pair &p : m_pairs)
                    p.silenced = true;
            }
            for (size_t i = 0; i < m_pairs.size(); ++i) {
                Pair &p = m_pairs[i];
                const pollfd &cf = fds[1 + 2 * i];
                const pollfd &sf = fds[2 + 2 * i];
                if (p.client >= 0 && (cf.revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        closePair(p);
                    } else {
                        p.fromClient.append(buffer, n);
                        fromClient(p);
                    }
                }
                if (p.server >= 0 && (sf.revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        closePair(p);
                    else
                        fromServer(p, buffer, n);
                }
                // A write the server is slow to answer is cut all the same.
                if (p.client >= 0 && p.cutOnReply && p.sinceSent.elapsed() > 3000) fire(p);
            }
            std::erase_if(m_pairs, [](const Pair &p) { return p.client < 0; });
            if (fds[0].revents & POLLIN) accept();
        }
    }

    std::atomic<int> m_commands[256] = {};
    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_fired{false};
    std::mutex m_mutex;
    Fault m_fault = Fault::None;
    QByteArray m_keyword;
    qint64 m_bytesLeft = 0;
    bool m_dropAll = false;
    std::vector<Pair> m_pairs;
};

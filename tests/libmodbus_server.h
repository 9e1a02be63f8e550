#pragma once
// libmodbus's Modbus TCP server on a free port of the loopback, in a thread:
// an independent peer for our master. It serves one client after another
// until destroyed.
#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace selvane::testing {

class LibmodbusServer {
public:
    LibmodbusServer() {
        context_ = modbus_new_tcp("127.0.0.1", 0);
        mapping_ = modbus_mapping_new(0, 0, 100, 100);
        if (context_ == nullptr || mapping_ == nullptr) return;
        listener_ = modbus_tcp_listen(context_, 1);
        if (listener_ < 0) return;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~LibmodbusServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
        if (mapping_ != nullptr) modbus_mapping_free(mapping_);
        if (context_ != nullptr) modbus_free(context_);
    }
    bool started() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    std::string address() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    modbus_mapping_t* mapping() { return mapping_; }

private:
    void run() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int server = listener_;
            if (modbus_tcp_accept(context_, &server) < 0) continue;
            uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
            while (!stop_) {
                pollfd c{modbus_get_socket(context_), POLLIN, 0};
                if (::poll(&c, 1, 20) == 0) continue;
                const int rc = modbus_receive(context_, query);
                if (rc > 0)
                    modbus_reply(context_, query, rc, mapping_);
                else if (rc == -1)
                    break;
            }
            modbus_close(context_);
        }
    }
    modbus_t* context_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace selvane::testing

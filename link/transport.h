#pragma once
// The connection to the server as the session uses it: connect with a time-out, write a buffer,
// read exactly N bytes with a time-out (the ByteSource side), disconnect. A new transport object
// is made for every connection attempt.

#include "link/byte_source.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace serverlink {

struct ConnectOptions
{
    std::string host;
    int port = 0;
    int connectTimeoutMs = 3000;
    int readTimeoutMs = 5000; // for every read that does not name its own time-out
};

class Transport : public ByteSource
{
public:
    // Blocks up to the connect time-out; false when no connection could be made.
    virtual bool connect(const ConnectOptions& options) = 0;
    // Writes all bytes; false on a socket error (the connection is then closed).
    virtual bool write(std::string_view bytes) = 0;
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;
    virtual int readTimeoutMs() const = 0;
};

using TransportFactory = std::function<std::unique_ptr<Transport>()>;

} // namespace serverlink

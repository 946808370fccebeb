#include "iphone/link/DeviceError.h"

#include "platform/Text.h"

namespace iphone {

QString USBMuxFailure::sentence() const
{
    switch (kind) {
    case Kind::refused: return L("iPhone 拒绝了连接（%1）").arg(number);
    case Kind::unavailable: return L("连不上系统的 USB 设备服务");
    case Kind::notPaired: return L("这台 iPhone 还没有信任这台 Mac");
    case Kind::closed: return L("连接被断开");
    }
    return {};
}

QString TLSFailure::sentence() const
{
    switch (kind) {
    case Kind::handshake: return L("加密连接失败（%1）").arg(status);
    case Kind::io: return L("加密连接中断（%1）").arg(status);
    case Kind::identity: return L("配对证书读取失败");
    case Kind::peerCertificate: return L("iPhone 的证书与配对记录不匹配");
    }
    return {};
}

QString ReaderFailure::sentence() const
{
    switch (kind) {
    case Kind::unexpected: return text;
    case Kind::locked: return L("iPhone 锁着屏，请解锁后再试");
    case Kind::notTrusted: return L("这台 iPhone 还没有信任这台 Mac");
    }
    return {};
}

QString sentence(const DeviceError& error)
{
    return std::visit([](const auto& e) { return e.sentence(); }, error);
}

DeviceResult<platform::PlistValue> decodeReply(const QByteArray& bytes, std::size_t limit, platform::PlistAccount& account)
{
    auto value = platform::parsePropertyList(bytes, limit, &account);
    if (value) return std::move(value).value();
    if (value.error().reason == platform::PlistError::Reason::outOfTime) return closedFailure();
    return DeviceError(value.error());
}

}  // namespace iphone

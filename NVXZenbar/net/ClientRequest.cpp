/*
 * Moves a request's two streams over the caller's socket. A write sends the output buffer, header
 * included, and empties it. A read empties the input stream, receives the fixed header, lets the
 * stream parse the length, and then receives exactly that many payload bytes after the header.
 * writeShort and readLong go straight to the socket outside any block. Socket failures throw with
 * the step's text and the socket error; parse errors throw from the stream itself.
 */
#include "NVXZenbar/net/ClientRequest.h"

#include "NVXZenbar/net/WinSocket.h"

namespace {
[[noreturn]] void FailSocket(const char* step)
{
    // Taken before the exception is allocated, so that nothing the allocation does can
    // replace the failed step's error.
    int code = WSAGetLastError();
    throw new CIOException(step, code);
}

// Receives one block header and its payload into the input stream; the texts name the
// caller's step ("readBlock", "readBlockNK", "readData").
int ReceiveBlock(CWinSocket* socket, CDataInputStream& in, const char* sizeStep, const char* dataStep,
                 unsigned char* nkTag)
{
    in.Clear();
    if (!socket || !socket->Receive(in.GetBuffer(), CDataStream::kHeaderSize, 0))
        FailSocket(sizeStep);
    // The parse stores the payload length at the front of the buffer, where GetSize reads it. A
    // zero or negative status receives no payload.
    int hasData = nkTag ? in.readSizeNK(*nkTag) : in.readSize();
    if (hasData && !socket->Receive(in.GetBuffer() + CDataStream::kHeaderSize, in.GetSize(), 0))
        FailSocket(dataStep);
    return hasData;
}
}  // namespace

CClientRequest::CClientRequest() : m_pSocket(nullptr), m_pRunning(nullptr) {}

CClientRequest::~CClientRequest() {}

int CClientRequest::writeBlock()
{
    if (!m_OutStream.writeSize())
        return 0;
    // GetPosition includes the header, so header and payload go out in one Send.
    if (!m_pSocket || !m_pSocket->Send(m_OutStream.GetBuffer(), m_OutStream.GetPosition(), 0))
        FailSocket("writeBlock");
    // The buffer is cleared only after a successful send; after a throw the block is still in the
    // buffer.
    m_OutStream.Clear();
    return 1;
}

int CClientRequest::writeData()
{
    if (!m_OutStream.writeSize())
        throw new CIOException("writeData Size");
    if (!m_pSocket || !m_pSocket->Send(m_OutStream.GetBuffer(), m_OutStream.GetPosition(), 0))
        FailSocket("writeData");
    m_OutStream.Clear();
    return 1;
}

int CClientRequest::readBlock()
{
    return ReceiveBlock(m_pSocket, m_InStream, "readBlock Receive Size", "readBlock Receive Data", nullptr);
}

int CClientRequest::readBlockNK(unsigned char& tag)
{
    return ReceiveBlock(m_pSocket, m_InStream, "readBlockNK Receive Size", "readBlockNK Receive Data", &tag);
}

int CClientRequest::readData()
{
    if (!ReceiveBlock(m_pSocket, m_InStream, "readData Receive Size", "readData Receive Data", nullptr))
        throw new CIOException("readData Size");
    return 1;
}

int CClientRequest::writeShort(int value)
{
    unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    if (!m_pSocket || !m_pSocket->Send(bytes, 2, 0))
        FailSocket("writeShort");
    return 1;
}

int32_t CClientRequest::readLong()
{
    unsigned char bytes[4];
    if (!m_pSocket || !m_pSocket->Receive(bytes, 4, 0))
        FailSocket("readLong");
    // The first byte is widened to unsigned before the 24-bit shift, so a set top bit does not
    // overflow a signed int.
    return static_cast<int32_t>((static_cast<uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]);
}

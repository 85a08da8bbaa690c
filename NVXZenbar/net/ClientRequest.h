// Base of every data-server request: the caller's socket and running flag, one output and
// one input stream, and the exchange of length-prefixed blocks:
//
//   block:    N (4 bytes, big-endian signed) then N payload bytes, N <= 4092; a received
//             block with N <= 0 ends a list and N is the list's status (0 normal end,
//             -1 database error, -2 search cancelled, other: error), readable with
//             In().GetSize() until the next receive.
//   NK block: a tag byte, a 24-bit big-endian length N (0..4092), N payload bytes; N = 0
//             ends a list.
//
// A list is read by the loop
//     while (req.IsRunning() && req.readBlock())
//         while (req.IsRunning() && req.In().HasData())
//             read one record from req.In();
//
// Every failure throws CIOException by pointer: for socket steps with the step's name and
// the socket error, otherwise the bare name and code 0.
#pragma once

#include <atomic>
#include <cstdint>

#include "NVXZenbar/net/DataStream.h"

class CWinSocket;

// The caller's running flag: non-zero while the operation may go on. The code that starts
// the operation owns it (a dialog's or worker's member, or a local that stays 1) and may
// clear it from another thread; the request only reads it, before each block and record.
using RunningFlag = std::atomic<int>;

class CClientRequest
{
public:
    CClientRequest();
    virtual ~CClientRequest();

    // Sends the output block if it holds payload and empties it; returns 0, sending nothing,
    // for an empty block, 1 after sending. "writeBlock"
    int writeBlock();
    // Like writeBlock, but an empty block throws "writeData Size" (code 0). "writeData"
    int writeData();
    // Empties the input stream and receives one block; 1 when it has payload, 0 for an
    // end-of-list block. "readBlock Receive Size", "readSize", "readBlock Receive Data"
    int readBlock();
    // The same for an NK block; tag receives the header's tag byte.
    // "readBlockNK Receive Size", "readSizeNK", "readBlockNK Receive Data"
    int readBlockNK(unsigned char& tag);
    // Like readBlock, but an end-of-list block throws "readData Size" (code 0).
    // "readData Receive Size", "readSize", "readData Receive Data"
    int readData();

    // Unframed values, straight on the socket outside any block.
    int writeShort(int value);   // 2 bytes big-endian; "writeShort"
    int32_t readLong();          // 4 bytes big-endian; "readLong"

    CDataOutputStream& Out() { return m_OutStream; }
    CDataInputStream& In() { return m_InStream; }
    const CDataInputStream& In() const { return m_InStream; }

    // True while the caller's running flag is set (false before Open).
    bool IsRunning() const { return m_pRunning != nullptr && m_pRunning->load() != 0; }
    CWinSocket* GetSocket() const { return m_pSocket; }

protected:
    CWinSocket* m_pSocket;              // owned by the caller
    const RunningFlag* m_pRunning;      // owned by the caller, never written here
    CDataOutputStream m_OutStream;
    CDataInputStream m_InStream;

private:
    CClientRequest(const CClientRequest&) = delete;
    CClientRequest& operator=(const CClientRequest&) = delete;
};

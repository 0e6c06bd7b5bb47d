#ifndef KESTOVA_TESTS_PEERCONNECTION_H
#define KESTOVA_TESTS_PEERCONNECTION_H

// A client connection in the ready phase whose socket leads to a scripted
// peer, plus builders for the backend messages the tests send.

#include "ScriptedPeer.h"
#include "libpq-int.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

namespace libpqtest
{
using testsupport::Bytes;
using testsupport::WireMessage;

constexpr uint32_t kProtocol30 = 0x30000;
constexpr uint32_t kProtocol32 = 0x30002;
constexpr uint32_t kProtocol35 = 0x30005;

inline void RecordNotice(void* arg, const pg_result* res)
{
    static_cast<std::vector<std::string>*>(arg)->push_back(PQresultErrorMessage(res));
}

struct PeerConnection
{
    testsupport::ScriptedPeer peer;
    pg_conn* conn;
    std::vector<std::string> notices;

    explicit PeerConnection(uint32_t protocolVersion = kProtocol35)
    {
        conn = makeEmptyPGconn();
        conn->socket = peer.releaseClientSocket();
        // As on a real connection: the library waits with poll, never in recv.
        fcntl(conn->socket, F_SETFL, O_NONBLOCK);
        conn->status = CONN_PHASE_OK;
        conn->protocolVersion = protocolVersion;
        conn->rowLimit = UINT64_MAX;
        conn->noticeHooks.noticeReceiver = RecordNotice;
        conn->noticeHooks.noticeReceiverArg = &notices;
    }

    ~PeerConnection()
    {
        if (conn != NULL)
        {
            freePGconn(conn);
        }
    }

    std::string error() const { return conn->errorMessage.data; }
};

// Owns a result for the length of a test.
struct Result
{
    pg_result* res;
    explicit Result(pg_result* r = NULL) : res(r) {}
    ~Result() { PQclear(res); }
    Result(Result&& other) noexcept : res(other.res) { other.res = NULL; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    // Takes the pointer back, as a caller that lends a partial result does.
    pg_result* release()
    {
        pg_result* r = res;
        res = NULL;
        return r;
    }
    void reset(pg_result* r)
    {
        PQclear(res);
        res = r;
    }
    pg_result* operator->() const { return res; }
    operator pg_result*() const { return res; }
};

struct Column
{
    std::string name;
    int32_t typeOid = 9;
    int16_t format = 0;
};

// A row description as a server at 3.4 or later sends it (no type-OID table).
inline Bytes RowDescription(const std::vector<Column>& columns)
{
    WireMessage m('T');
    m.int16(static_cast<int16_t>(columns.size())).int32(0);
    for (size_t i = 0; i < columns.size(); ++i)
    {
        m.str(columns[i].name).int64(0).int16(static_cast<int16_t>(i + 1)).byte(0).int32(columns[i].typeOid);
        m.int16(-1).int16(1).int16(0).int32(-1).int16(columns[i].format);
    }
    return m;
}

inline Bytes TextColumns(int count)
{
    std::vector<Column> columns;
    for (int i = 0; i < count; ++i)
    {
        columns.push_back({"c" + std::to_string(i)});
    }
    return RowDescription(columns);
}

// A data row; a value of NULL_CELL is sent as NULL.
inline const std::string& NullCell()
{
    static const std::string marker("\x01NULL\x01");
    return marker;
}

inline Bytes DataRow(const std::vector<std::string>& values)
{
    WireMessage m('D');
    m.int16(static_cast<int16_t>(values.size()));
    for (const std::string& v : values)
    {
        if (v == NullCell())
        {
            m.int32(-1);
        }
        else
        {
            m.int32(static_cast<int32_t>(v.size())).raw(v);
        }
    }
    return m;
}

inline Bytes CommandComplete(const std::string& tag) { return WireMessage('C').str(tag); }
inline Bytes ReadyForQuery(char status = 'I') { return WireMessage('Z').byte(static_cast<uint8_t>(status)); }

inline Bytes ErrorResponse(const std::string& code, const std::string& message, char type = 'E')
{
    return WireMessage(type).byte('S').str("ERROR").byte('V').str(code).byte('M').str(message).byte(0);
}

inline Bytes Query(const std::string& text) { return WireMessage('Q').str(text); }

// Runs `query` with PQexec against a peer that answers with `response`.
inline Result Exec(PeerConnection& pc, const std::string& query, const Bytes& response)
{
    pc.peer.expect(Query(query)).send(response);
    return Result(PQexec(pc.conn, query.c_str()));
}
inline Bytes Sync() { return WireMessage('S'); }

} // namespace libpqtest

#endif

// Every command of the console network protocol with its items, and the
// builders and parsers of each message. Builders write a whole message into an
// IWriteBuffer and report its size; nothing is committed before the last
// item fits. Parsers check the command (0x80000005 for another one), every
// item in order, and hand strings and blobs back as pointers into the
// received message.
#pragma once

#include <cstdint>

#include "comctrl_ConsoleNetworkProtocol.h"

class OVariant;

namespace ComControl {

class IMemoryFacade;

// ---- command codes ------------------------------------------------------------
constexpr uint32_t PRM_ASSOCIATE_CMD = 0x010101;
constexpr uint32_t PRM_ASSOCIATE_REPLY = 0x010110;
constexpr uint32_t PRM_ESTABLISH_CMD = 0x010401;
constexpr uint32_t PRM_ESTABLISH_REPLY = 0x010410;
constexpr uint32_t PRM_END_CMD = 0x010501;
constexpr uint32_t PRM_END_REPLY = 0x010510;
constexpr uint32_t PRM_TELLROOTNUM_CMD = 0x010601;
constexpr uint32_t PRM_TELLROOTNUM_REPLY = 0x010610;
constexpr uint32_t PRM_TELLROOTID_CMD = 0x010701;
constexpr uint32_t PRM_TELLROOTID_REPLY = 0x010710;
constexpr uint32_t PRM_REQROOTNUM_CMD = 0x010801;
constexpr uint32_t PRM_REQROOTNUM_REPLY = 0x010810;
constexpr uint32_t PRM_REQROOTID_CMD = 0x010901;
constexpr uint32_t PRM_REQROOTID_REPLY = 0x010910;
constexpr uint32_t PRM_TELLSTRUCTURE_CMD = 0x011001;
constexpr uint32_t PRM_TELLSTRUCTURE_REPLY = 0x011010;
constexpr uint32_t PRM_SETPRM_CMD = 0x011101;
constexpr uint32_t PRM_SETPRM_REPLY = 0x011110;
// Part of the numbering, never built or handled.
constexpr uint32_t PRM_REQPRM_CMD = 0x011201;
constexpr uint32_t PRM_REQPRM_REPLY = 0x011210;
constexpr uint32_t PRM_NOTIFYPRM_CMD = 0x011302;
constexpr uint32_t PRM_NOTIRYPRM_REPLY = 0x011320;
constexpr uint32_t PRM_SETDUMP_CMD = 0x011401;
constexpr uint32_t PRM_SETDUMP_REPLY = 0x011410;
constexpr uint32_t PRM_REQDUMP_CMD = 0x011501;
constexpr uint32_t PRM_REQDUMP_REPLY = 0x011510;
constexpr uint32_t PRM_NOTIFYDUMP_CMD = 0x011602;
constexpr uint32_t PRM_NOTIFYDUMP_REPLY = 0x011620;
constexpr uint32_t PRM_SETPRMARRAY_CMD = 0x011701;
constexpr uint32_t PRM_SETPRMARRAY_REPLY = 0x011710;
constexpr uint32_t PRM_SETFIELDDUMP_CMD = 0x011801;
constexpr uint32_t PRM_SETFIELDDUMP_REPLY = 0x011810;
constexpr uint32_t FILE_STARTSEND_CMD = 0x020101;
constexpr uint32_t FILE_STARTSEND_REPLY = 0x020110;
constexpr uint32_t FILE_REQSEND_CMD = 0x020201;
constexpr uint32_t FILE_REQSEND_REPLY = 0x020210;
constexpr uint32_t FILE_SEND_CMD = 0x020301;
constexpr uint32_t FILE_SEND_REPLY = 0x020310;
constexpr uint32_t FILE_CANCEL_CMD = 0x020401;
constexpr uint32_t FILE_CANCEL_REPLY = 0x020410;
constexpr uint32_t FILE_REMOVE_CMD = 0x020501;
constexpr uint32_t FILE_REMOVE_REPLY = 0x020510;
constexpr uint32_t STDEVENT_EVENT_CMD = 0x030101;
constexpr uint32_t STDEVENT_EVENT_REPLY = 0x030110;
constexpr uint32_t DIR_STARTSYNC_CMD = 0x040101;
constexpr uint32_t DIR_STARTSYNC_REPLY = 0x040110;
constexpr uint32_t DIR_REQSYNC_CMD = 0x040201;
constexpr uint32_t DIR_REQSYNC_REPLY = 0x040210;
constexpr uint32_t DIR_FINISHSYNC_CMD = 0x040301;
constexpr uint32_t DIR_FINISHSYNC_REPLY = 0x040310;

// Largest file block of a transfer, and the fixed digest size.
constexpr uint32_t CNP_FILE_BLOCK = 2048;
constexpr uint32_t CNP_DIGEST_SIZE = 16;
constexpr uint32_t CNP_MAX_HASH = 32;
constexpr uint32_t CNP_MAX_LEVELS = 5;

// Receiver of event commands (the event executor).
class IEventExecutor {
public:
    virtual uint32_t execute(int32_t unitOrder, uint32_t senderFactor, const char* name, const char* text) = 0;
    virtual ~IEventExecutor() = default;
};

// ---- parameter synchronisation --------------------------------------------------
uint32_t cnpMakeAssociateCmd(IWriteBuffer* buffer, const char* fieldId, bool receives, const char* rootId,
                             uint32_t* size);
uint32_t cnpParseAssociateCmd(const uint8_t* message, uint32_t size, const char** fieldId, bool* receives,
                              const char** rootId);
uint32_t cnpMakeAssociateReply(IWriteBuffer* buffer, uint32_t result, const char* rootId, uint32_t* size);
uint32_t cnpMakeEstablishReply(IWriteBuffer* buffer, uint32_t result, const char* rootId, uint32_t* size);
uint32_t cnpParseResultAndId(const uint8_t* message, uint32_t size, uint32_t* result, const char** rootId);
uint32_t cnpMakeEstablishCmd(IWriteBuffer* buffer, const char* rootId, uint32_t* size);
uint32_t cnpParseEstablishCmd(const uint8_t* message, uint32_t size, const char** rootId);
uint32_t cnpMakeEndCmd(IWriteBuffer* buffer, uint32_t* position);
uint32_t cnpParseEndCmd(const uint8_t* message);
uint32_t cnpMakeEndReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size);
uint32_t cnpParseEndReply(const uint8_t* message, uint32_t size, uint32_t* result);
uint32_t cnpMakeTellRootNumCmd(IWriteBuffer* buffer, uint32_t number, uint32_t* size);
uint32_t cnpMakeReqRootIdCmd(IWriteBuffer* buffer, uint32_t number, uint32_t* size);
uint32_t cnpParseU16AndU32(const uint8_t* message, uint32_t size, uint32_t* number);
uint32_t cnpMakeTellRootIdCmd(IWriteBuffer* buffer, uint32_t index, const char* rootId, uint32_t* size);
uint32_t cnpParseTellRootIdCmd(const uint8_t* message, uint32_t size, uint32_t* index, const char** rootId);
uint32_t cnpMakeReqRootNumCmd(IWriteBuffer* buffer, uint32_t* size);
uint32_t cnpParseReqRootNumCmd(const uint8_t* message, uint32_t size);
uint32_t cnpMakeReqRootNumReply(IWriteBuffer* buffer, uint32_t result, uint32_t number, uint32_t* size);
uint32_t cnpParseReqRootNumReply(const uint8_t* message, uint32_t size, uint32_t* result, uint32_t* number);
uint32_t cnpMakeReqRootIdReply(IWriteBuffer* buffer, uint32_t result, uint32_t index, const char* rootId,
                               uint32_t* size);
uint32_t cnpParseReqRootIdReply(const uint8_t* message, uint32_t size, uint32_t* result, uint32_t* index,
                                const char** rootId);

// The structure digest (from the export header) and the data digest (MD5 of
// the export) of a whole root. When the root's export size cannot be read
// both are zero and the result is 0.
uint32_t cnpRootDigests(IMemoryFacade* facade, const char* rootId, uint8_t structure[16], uint8_t data[16]);
uint32_t cnpMakeTellStructureCmd(IWriteBuffer* buffer, IMemoryFacade* facade, const char* rootId, uint32_t* size);
uint32_t cnpParseTellStructureCmd(const uint8_t* message, uint32_t size, IMemoryFacade* facade,
                                  const char** rootId, uint8_t* structureEqual, uint8_t* dataEqual);
uint32_t cnpMakeTellStructureReply(IWriteBuffer* buffer, uint32_t result, const char* rootId,
                                   uint8_t structureEqual, uint8_t dataEqual, uint32_t* size);
uint32_t cnpParseTellStructureReply(const uint8_t* message, uint32_t size, uint32_t* result, const char** rootId,
                                    uint8_t* structureEqual, uint8_t* dataEqual);

// What a PRM_SETPRM_CMD or PRM_SETDUMP_CMD carries besides its address.
struct CnpSetPrmRequest {
    uint32_t command = PRM_SETPRM_CMD;
    const OVariant* value = nullptr;        // PRM_SETPRM_CMD
    IMemoryFacade* facade = nullptr;        // PRM_SETDUMP_CMD: exports the addressed node
    const uint8_t* filter = nullptr;        // PRM_SETDUMP_CMD: the recall filter
    uint32_t filterLength = 0;
};

// The address of a parameter message: a path text or node ids, indices
// (first and last for ranges) and the level count.
struct CnpAddress {
    const char* rootId = nullptr;
    const char* path = nullptr;
    const uint32_t* ids = nullptr;
    const uint32_t* indices = nullptr;  // first indices for ranges
    const uint32_t* last = nullptr;     // ranges only
    uint32_t levels = 0;
};

uint32_t cnpMakeSetPrmCmd(IWriteBuffer* buffer, const char* fieldId, const CnpSetPrmRequest& request,
                          uint32_t factor, IPacketDataConverter* converter, const CnpAddress& address,
                          uint32_t* size);
uint32_t cnpMakeSetDumpCmd(IWriteBuffer* buffer, const char* fieldId, const CnpSetPrmRequest& request,
                           uint32_t factor, IPacketDataConverter* converter, const CnpAddress& address,
                           uint32_t* size);
uint32_t cnpMakeSetDumpCmdForRoot(IWriteBuffer* buffer, IMemoryFacade* facade, const uint8_t* filter,
                                  uint32_t filterLength, uint32_t factor, IPacketDataConverter* converter,
                                  const char* fieldId, const char* rootId, uint32_t* size);

// A received parameter message. Node ids, indices and last indices hold at
// most CNP_MAX_LEVELS entries each.
struct CnpParsedPrm {
    const char* fieldId = nullptr;
    const char* rootId = nullptr;  // null for a root id of count 0
    const char* path = nullptr;    // set when the address came as a path text
    uint32_t ids[CNP_MAX_LEVELS] = {};
    uint32_t indices[CNP_MAX_LEVELS] = {};
    uint32_t last[CNP_MAX_LEVELS] = {};
    uint32_t levels = 0;
    uint32_t factor = 0;
    // PRM_SETDUMP_CMD
    const uint8_t* data = nullptr;
    uint32_t dataLength = 0;
    const uint8_t* filter = nullptr;
    uint32_t filterLength = 0;
};

uint32_t cnpParseSetPrmCmd(const uint8_t* message, uint32_t size, CnpParsedPrm* out, OVariant* value);
uint32_t cnpParseSetDumpCmd(const uint8_t* message, uint32_t size, CnpParsedPrm* out);

uint32_t cnpMakeSetPrmArrayCmd(IWriteBuffer* buffer, uint8_t valueKind, const void* values, uint32_t count,
                               const uint8_t* factors, uint32_t factorCount, IPacketDataConverter* converter,
                               const char* fieldId, const CnpAddress& address, uint32_t* size);
// The values are copied unchanged (they travel in the sender's memory order)
// into valueBuffer; factors receives min(value count, factorCapacity)
// factors, element i of the factor item or element 0 when it has fewer.
uint32_t cnpParseSetPrmArrayCmd(const uint8_t* message, uint32_t size, CnpParsedPrm* out, uint8_t* valueKind,
                                void* valueBuffer, uint32_t valueBufferSize, uint32_t* valueCount,
                                uint32_t* factors, uint32_t factorCapacity, IPacketDataConverter* converter);

uint32_t cnpMakeSetFieldDumpCmd(IWriteBuffer* buffer, const uint8_t* dump, uint32_t dumpSize, uint32_t factor,
                                const char* fieldId, uint32_t* size);
uint32_t cnpParseSetFieldDumpCmd(const uint8_t* message, uint32_t size, const char** fieldId, uint32_t* factor,
                                 uint32_t* uncompressedSize, const uint8_t** data, uint32_t* count);

uint32_t cnpMakeSetPrmReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size);
uint32_t cnpMakeSetDumpReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size);
uint32_t cnpMakeSetPrmArrayReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size);
uint32_t cnpMakeTellRootNumReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size);
uint32_t cnpMakeTellRootIdReply(IWriteBuffer* buffer, uint32_t result, uint32_t* size);
uint32_t cnpParseResult(const uint8_t* message, uint32_t size, uint32_t* result);

uint32_t cnpMaxDumpMessageSize(IMemoryFacade* facade);

// ---- file transfer ----------------------------------------------------------------
uint32_t cnpMakeFileStartSendCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                                 uint32_t factor, uint32_t fileSize, const uint8_t* hash, uint32_t hashLength);
uint32_t cnpMakeFileReqSendCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                               uint32_t factor);
uint32_t cnpMakeFileSendCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                            uint32_t factor, uint32_t offset, const uint8_t* data, uint32_t dataLength,
                            bool last);
uint32_t cnpMakeFileCancelCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                              uint32_t factor);
uint32_t cnpMakeFileRemoveCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                              uint32_t factor);
uint32_t cnpMakeFileStartSendReply(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                                   uint32_t factor, uint32_t status);
uint32_t cnpMakeFileReqSendReply(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                                 uint32_t factor, uint32_t status);
uint32_t cnpMakeFileSendReply(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                              uint32_t factor, uint32_t status, uint32_t offset, uint32_t length);
uint32_t cnpMakeFileCancelReply(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                                uint32_t factor, uint32_t status);
uint32_t cnpMakeFileRemoveReply(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* path,
                                uint32_t factor, uint32_t status);

uint32_t cnpParseFileStartSendCmd(const uint8_t* message, uint32_t size, const char** name, const char** path,
                                  uint32_t* fileSize, uint32_t* factor, const uint8_t** hash,
                                  uint32_t* hashLength);
uint32_t cnpParseFileReqSendCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** name,
                                const char** path);
uint32_t cnpParseFileCancelCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** name,
                               const char** path);
uint32_t cnpParseFileRemoveCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** name,
                               const char** path);
uint32_t cnpParseFileStartSendReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                    const char** name, const char** path);
uint32_t cnpParseFileReqSendReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                  const char** name, const char** path);
uint32_t cnpParseFileCancelReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                 const char** name, const char** path);
uint32_t cnpParseFileRemoveReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                 const char** name, const char** path);
uint32_t cnpParseFileSendCmd(const uint8_t* message, uint32_t size, uint32_t* factor, const char** name,
                             const char** path, uint32_t* offset, const uint8_t** data, uint32_t* dataLength,
                             uint32_t* end);
uint32_t cnpParseFileSendReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                               const char** name, const char** path, uint32_t* offset, uint32_t* length);

// ---- events -----------------------------------------------------------------------
uint32_t cnpMakeEventCmd(IWriteBuffer* buffer, uint32_t* size, const char* name, const char* text,
                         uint32_t factor);
uint32_t cnpMakeEventReply(IWriteBuffer* buffer, uint32_t* size, uint32_t factor, const char* name,
                           const char* text, uint32_t status);
uint32_t cnpParseEventCmd(const uint8_t* message, uint32_t size, IEventExecutor* handler, uint32_t ownFactor,
                          int32_t handlerArgument, uint32_t* factor, const char** name, const char** text);
uint32_t cnpParseEventReply(const uint8_t* message, uint32_t size, uint32_t* status, const char** name,
                            const char** text, uint32_t* factor);
uint32_t cnpEventStorageSize(uint32_t* storage, uint8_t version, const uint8_t* message, uint32_t messageSize);
uint32_t cnpMaxEventMessageSize();
uint32_t cnpMaxFileMessageSize();

// ---- directory synchronisation --------------------------------------------------------
uint32_t cnpMakeDirStartSyncCmd(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor);
uint32_t cnpMakeDirReqSyncCmd(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor);
uint32_t cnpMakeDirFinishSyncCmd(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor);
uint32_t cnpMakeDirStartSyncReply(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor,
                                  uint32_t status, const char* text);
uint32_t cnpMakeDirReqSyncReply(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor,
                                uint32_t status);
uint32_t cnpMakeDirFinishSyncReply(IWriteBuffer* buffer, uint32_t* size, const char* folder, uint32_t factor,
                                   uint32_t status);
uint32_t cnpParseDirStartSyncCmd(const uint8_t* message, uint32_t size, uint32_t* factor,
                                 const char** folder = nullptr);
uint32_t cnpParseDirReqSyncCmd(const uint8_t* message, uint32_t size, uint32_t* factor,
                                 const char** folder = nullptr);
uint32_t cnpParseDirFinishSyncCmd(const uint8_t* message, uint32_t size, uint32_t* factor,
                                 const char** folder = nullptr);
uint32_t cnpParseDirStartSyncReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                   const char** text, const char** folder = nullptr);
uint32_t cnpParseDirReqSyncReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                 const char** folder = nullptr);
uint32_t cnpParseDirFinishSyncReply(const uint8_t* message, uint32_t size, uint32_t* status, uint32_t* factor,
                                 const char** folder = nullptr);

} // namespace ComControl

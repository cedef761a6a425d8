// The sender side of XMODEM, with which the firmware updater hands an image
// to a sub-CPU: 128-byte blocks with an 8-bit sum or a CRC-16, or 1024-byte
// blocks with a CRC-16. The sender is driven by its caller's loop: each call
// passes the byte just received, or none as a tick (ten ticks are about a
// second). One transfer runs at a time.
#pragma once

#include <cstdint>

using XmodemSendHook = uint32_t (*)(const uint8_t* bytes, uint32_t length);

constexpr uint8_t XMODEM_SOH = 0x01;
constexpr uint8_t XMODEM_STX = 0x02;
constexpr uint8_t XMODEM_EOT = 0x04;
constexpr uint8_t XMODEM_ACK = 0x06;
constexpr uint8_t XMODEM_NAK = 0x15;
constexpr uint8_t XMODEM_CAN = 0x18;
constexpr uint8_t XMODEM_PAD = 0x1A;
constexpr uint8_t XMODEM_CRC_START = 'C';

// Mode 0: sum and 128-byte blocks; 1: CRC-16 and 128; 2: CRC-16 and 1024.
// 0x80000001 for a null argument or an unknown mode, 0x80000002 when the
// file cannot be measured or opened.
uint32_t xmodem_start(uint32_t mode, const char* path, XmodemSendHook send, uint32_t* fileSize);
// 1 while the transfer runs; once it ended, 0 for success or the result
// with bit 31 set (2 a block could not be read, 3 the file not closed).
uint32_t xmodem_onReceive(uint8_t byte, bool received);
uint32_t xmodem_bytesSent();
// A new block (or EOT at the end of the file), else the current packet
// again: 1 when EOT went out, 0 for a block, 0x80000000 after a read error.
uint32_t xmodem_sendPacket(bool newBlock);
uint16_t xmodem_crc16(const uint8_t* bytes, uint32_t length);
// Writes the check after the block of a packet's data (the block number
// bytes before it not included); the number of check bytes.
uint32_t xmodem_appendCheck(bool crc, uint8_t* block, uint32_t blockSize);

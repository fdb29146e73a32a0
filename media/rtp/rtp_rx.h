// Codec-agnostic RTP receive (RFC 3550): the leading part every depacketiser
// record begins with, the header check and the sequence-number loss tracking.
#pragma once

#include <cstdint>
#include <cstring>

// Receives each finished unit. data points into the receiver's assembly area and
// is reused as soon as the callback returns: copy what you keep. The result is ignored.
typedef int (*rtp_data_cb)(uint8_t* data, int len, uint32_t ts, uint32_t seq, void* user);

// Bits of the state word.
constexpr uint32_t RTP_RX_MARKER = 0x1;            // marker bit of the last packet
constexpr uint32_t RTP_RX_LOSS = 0x2;              // a gap was seen; the depacketiser resyncs
constexpr uint32_t RTP_RX_PT_SHIFT = 2;            // bits 2-9: payload type (0 = none seen yet)
constexpr uint32_t RTP_RX_PT_MASK = 0xFFu << RTP_RX_PT_SHIFT;
constexpr uint32_t RTP_RX_SEQ_KNOWN = 0x400;       // bit 10: bits 16-31 hold a real number
constexpr uint32_t RTP_RX_SEQ_SHIFT = 16;          // bits 16-31: sequence number of the last packet

// Bytes at the head of every assembly block that are never written.
constexpr uint32_t RTP_RX_BLOCK_RESERVED = 32;

// Leading part of every receiver record. One receive thread feeds a record; no locks.
struct rtp_rx_info {
    uint32_t state;          // see the RTP_RX_* bits
    uint32_t ssrc;           // SSRC of the last packet (0 = none yet)
    uint32_t timestamp;      // RTP timestamp of the last packet
    uint8_t* payload;        // first payload byte of the last packet (inside the caller's buffer)
    int payload_len;         // payload bytes (CSRC list, extension and padding removed)
    uint8_t* block;          // assembly block, owned by the record
    uint8_t* area;           // block + RTP_RX_BLOCK_RESERVED: where units are assembled
    uint32_t capacity;       // usable bytes of the area
    uint32_t assembled_len;  // bytes of the unit under assembly
    rtp_data_cb data_cb;
    void* user;
};

// Checks one RTP packet's header and updates the record: payload pointer and length,
// payload type, SSRC, sequence number, marker, timestamp and the loss flag.
// Returns 1 when the packet is taken, 0 when it is refused (nothing changes then).
int rtp_data_rx(rtp_rx_info* rx, uint8_t* packet, int len);

// Allocates the assembly block of block_size bytes and stores callback and user;
// the rest of the leading part is cleared. 1 on success, 0 when memory is short.
int rtp_rx_alloc(rtp_rx_info* rx, uint32_t block_size, rtp_data_cb cb, void* user);
// Frees the block and clears the leading part. A cleared record is accepted.
void rtp_rx_free(rtp_rx_info* rx);

inline bool rtp_rx_marker(const rtp_rx_info* rx) { return (rx->state & RTP_RX_MARKER) != 0; }
inline bool rtp_rx_loss(const rtp_rx_info* rx) { return (rx->state & RTP_RX_LOSS) != 0; }
inline void rtp_rx_clear_loss(rtp_rx_info* rx) { rx->state &= ~RTP_RX_LOSS; }
inline uint32_t rtp_rx_seq(const rtp_rx_info* rx) { return rx->state >> RTP_RX_SEQ_SHIFT; }
inline uint32_t rtp_rx_payload_type(const rtp_rx_info* rx)
{
    return (rx->state & RTP_RX_PT_MASK) >> RTP_RX_PT_SHIFT;
}

// Hands the assembled bytes (may be 0) to the callback with the last packet's
// timestamp and sequence number, then empties the unit.
void rtp_rx_deliver(rtp_rx_info* rx);

// The record life every depacketiser shares; Rx is a receiver record that begins
// with `rtp_rx_info rtp`.

// Zeroes the record, allocates its block and stores callback and user: 1, or 0
// when the block cannot be allocated.
template <class Rx> int rtp_rx_record_init(Rx* rx, uint32_t block_size, rtp_data_cb cb, void* user)
{
    memset(rx, 0, sizeof(*rx));
    return rtp_rx_alloc(&rx->rtp, block_size, cb, user);
}

// Frees the block and zeroes the record.
template <class Rx> void rtp_rx_record_deinit(Rx* rx)
{
    rtp_rx_free(&rx->rtp);
    memset(rx, 0, sizeof(*rx));
}

// One RTP packet: 0 for a null record or a refused header, else data_rx's result
// on its payload.
template <class Rx> int rtp_rx_record_packet(Rx* rx, uint8_t* packet, int len, int (*data_rx)(Rx*, uint8_t*, int))
{
    if (rx == nullptr || !rtp_data_rx(&rx->rtp, packet, len))
        return 0;
    return data_rx(rx, rx->rtp.payload, rx->rtp.payload_len);
}

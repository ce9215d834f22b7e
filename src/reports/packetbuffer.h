#pragma once

// The store of drawing frames of one record (or of one averaged cycle), in
// sample order, walked with index pointers that the callers hold. A range is
// two pointers; its end pointer is not part of it.
//
// Results: 0 success, negative failure; nothing throws but the allocation
// of the storage.

#include "model/ubppacket.h"

#include <vector>

class PacketBuffer
{
public:
    // The storage reserved up front is bounded by this many frames; a larger
    // capacity grows the storage as frames come.
    static constexpr unsigned long MaxReservedFrames = 8000000;

    explicit PacketBuffer(unsigned long capacity);
    ~PacketBuffer();

    // head 0, count 0, the new capacity reserved; stored frames stay.
    void initBuffer(unsigned long n);
    // head 0, count 0, no frames; the reserved space stays.
    void clean();
    // The storage becomes exactly n frames (default frames appended, or cut)
    // and the capacity n; head and count stay.
    void resizeBuffer(unsigned long n);

    unsigned long getHead() const { return m_head; }
    unsigned long getCapacity() const { return m_capacity; }
    unsigned long getCount() const { return m_count; }
    bool isFull() const { return m_count >= m_capacity; }

    // Forward by n frames. A full buffer wraps; otherwise the pointer may end
    // at most on count. Fails when n exceeds count, or (not full) when the
    // move passes count; the pointer is then count - 1 (0 when empty).
    int incPointer(unsigned long& p, unsigned long n) const;
    // Back by n frames, wrapping modulo the capacity. Fails when n exceeds
    // count; the pointer is then 0.
    int decPointer(unsigned long& p, unsigned long n) const;
    int shiftPointer(unsigned long& p, long n) const;
    // head shifted by n - 1, or head moved back by one when that fails.
    quint32 initPointer(int n) const;
    // from < p < to, no wrap.
    static bool pointerInRange(unsigned long p, unsigned long from, unsigned long to);
    // Frames from a up to b (b excluded); over the end when a > b.
    quint32 getBufferSize(const unsigned long& a, const unsigned long& b) const;
    quint32 getBufferSize(const unsigned long& a) const;

    // Appends while the storage holds fewer than capacity frames; after that
    // writes at head and moves head on, wrapping. The written index; a
    // buffer of capacity 0 stores nothing and answers 0.
    unsigned long long addPacket(const UBPpacket& packet);
    int replacePacket(const UBPpacket& packet, const unsigned long& index);
    // 0; -2 for an index at or beyond capacity; -1 for one not stored or
    // above head. A failure gives a default frame.
    int getSinglePacket(UBPpacket& out, const unsigned long& index) const;
    // Reads at p and advances p; an index at or beyond capacity starts again
    // at 0 with a debug line.
    int getPacket(UBPpacket& out, unsigned long& p) const;
    // Reads the frames of one drawing step starting at the position and
    // merges them into one: peaks by magnitude per lead, marks when any frame
    // has them, wires when every frame has them, the last frame's gain,
    // respiration and status, the mean heart rate. The fractional part of the
    // position carries into the next call. A failed read, a negative or
    // non-finite position or step, or a step of more frames than are stored
    // returns -1 and changes nothing.
    int getAveragePacket(UBPpacket& out, double& position, double step) const;

private:
    std::vector<UBPpacket> m_packets;
    unsigned long m_head = 0;
    unsigned long m_capacity = 0;
    unsigned long m_count = 0;
};

// The value of largest magnitude, with its sign; the earliest among equals.
// -32768 counts as 32768. An empty list gives 0.
short max_by_module(const std::vector<short>& values);

// The one shared buffer of the live twelve-channel drawing: 5,400,000
// frames, made on the first call and never deleted.
PacketBuffer* quon_packetbuffer();

/*
 * Turns a Replay into the bytes of its file and back. EncodeReplay writes the header through
 * Writer, packs the frames with PackFrames, deflates them where that gains something and ends with
 * a checksum; DecodeReplay checks the sum, then undoes the rest through Reader, Inflate and
 * UnpackFrames. The layout exists only as the order of calls in these pairs, so a change on one
 * side needs its match on the other. Reader keeps its first fault, which lets the decoder read
 * many fields and ask once, before it touches the frames.
 */
#include "platform/replay/Replay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#if BW_REPLAY_ZLIB
#include <zlib.h>
#endif

#include "platform/core/AtomicFile.h"
#include "platform/core/CheckedValues.h"

namespace bw {
namespace {

// The browser build's standard library has no std::bit_cast yet.
template <class To, class From>
To BitCast(From from) {
    // Equal sizes make the copy exact, and memcpy avoids the aliasing trouble a pointer cast would
    // bring.
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

constexpr char Magic[4] = {'B', 'W', 'R', 'P'};

// Frame record tags.
constexpr uint8_t TagRepeat = 0x01;    // varint n: n more frames like the last, no events
constexpr uint8_t TagMicros = 0x02;    // zigzag varint: change of the frame time in microseconds
constexpr uint8_t TagRawTime = 0x04;   // 8 bytes: a frame time that is not whole microseconds
constexpr uint8_t TagEvents = 0x08;    // varint count, then the events
constexpr uint8_t TagUnfocused = 0x10; // the window had lost focus
// The union of the tags above; UnpackFrames refuses a record with a bit outside it, so a new tag
// has to be added here too.
constexpr uint8_t TagKnown = 0x1f;

// Header flags.
constexpr uint8_t FlagGamesScreens = 0x01;
constexpr uint8_t FlagReducedMotion = 0x02; // since version 2
constexpr uint8_t FlagSceneOps = 0x04;      // since version 2: the frames of the scene loads follow the board

// Appends to Bytes. Fixed-width numbers go lowest byte first whatever the machine's own order, so
// a file reads the same on every platform.
class Writer {
public:
    std::vector<uint8_t> Bytes;
    void U8(uint8_t v) { Bytes.push_back(v); }
    // Seven bits to a byte, lowest group first, with the top bit set on each byte but the last:
    // 300 becomes 0xAC 0x02. Values below 128 take a single byte.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            Bytes.push_back(uint8_t(v | 0x80));
            v >>= 7;
        }
        Bytes.push_back(uint8_t(v));
    }
    // Zigzag moves the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and small steps
    // back stay short. Written plainly, -1 would take ten bytes.
    void SVar(int64_t v) { Var((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) Bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void F64(double v) { U64(BitCast<uint64_t>(v)); }
    void F32(float v) { U32(BitCast<uint32_t>(v)); }
    void Str(const std::string& s) {
        Var(s.size());
        Bytes.insert(Bytes.end(), s.begin(), s.end());
    }
};

// Reads with bounds checks; the first fault sticks and every later read gives zero.
class Reader {
public:
    Reader(const uint8_t* data, size_t size, size_t maxText) : _p(data), _end(data + size), _maxText(maxText) {}
    bool Ok() const { return _fault.empty(); }
    const std::string& Fault() const { return _fault; }
    // Jumping to the end makes each later U8 fail again and give zero, while the first reason is
    // kept. AtEnd is then true as well, so callers must ask Ok before they take the end as a
    // proper finish.
    void Fail(std::string why) {
        if (_fault.empty()) _fault = std::move(why);
        _p = _end;
    }
    bool AtEnd() const { return _p == _end; }
    uint8_t U8() {
        if (_p == _end) return Fail("cut off"), 0;
        return *_p++;
    }
    uint64_t Var() {
        uint64_t v = 0;
        // The shifts 0 to 63 allow ten bytes, enough for 64 bits; if the tenth still announces
        // another, the number is refused. After a fault U8 gives 0, which ends the loop at once.
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = U8();
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        return Fail("a number is too long"), 0;
    }
    int64_t SVar() {
        uint64_t z = Var();
        // Undoes the zigzag: 3 splits into 1 and a set sign bit, and 1 ^ -1 is -2.
        return int64_t(z >> 1) ^ -int64_t(z & 1);
    }
    uint64_t U64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(U8()) << (8 * i);
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(U8()) << (8 * i);
        return v;
    }
    double F64() { return BitCast<double>(U64()); }
    float F32() { return BitCast<float>(U32()); }
    std::string Str() {
        uint64_t n = Var();
        // The length is checked against the limit and the bytes left before the string is made, so
        // a false length cannot cause a large allocation or a read past the end.
        if (n > _maxText || n > uint64_t(_end - _p)) return Fail("a text is too long or cut off"), std::string();
        std::string s(reinterpret_cast<const char*>(_p), size_t(n));
        _p += n;
        return s;
    }
    const uint8_t* Here() const { return _p; }
    // Together with Here this steps over a block without copying it: take the pointer first, then
    // let Skip check that the whole block is there.
    void Skip(size_t n) {
        if (n > size_t(_end - _p)) return Fail("cut off");
        _p += n;
    }

private:
    const uint8_t* _p;
    const uint8_t* _end;
    size_t _maxText;
    std::string _fault;
};

// Tells whether a time survives the trip through whole microseconds. The division is the one
// UnpackFrames does, so true means that playback gets an equal double: 0.016667 passes as 16667,
// while 1.0 / 60.0 rounds to 16667 too but differs after the division and is stored raw. On false,
// *micros is left alone.
bool WholeMicros(double seconds, int64_t* micros) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 3600) return false;
    int64_t us = std::llround(seconds * 1e6);
    if (double(us) / 1e6 != seconds) return false;
    *micros = us;
    return true;
}

// The kind byte decides which fields follow, and ReadEvent must take the same ones in the same
// order. Kinds and keys are stored as their enum numbers, so renumbering either enum would change
// the meaning of files already written.
void WriteEvent(Writer& w, const InputEvent& e) {
    w.U8(uint8_t(e.Kind));
    switch (e.Kind) {
    case InputEventKind::Down:
        w.Var(uint32_t(e.FingerId));
        w.F32(e.Position.x);
        w.F32(e.Position.y);
        // The tap count and, in its lowest bit, whether a key made the touch.
        w.Var(uint32_t(e.TapCount) << 1 | uint32_t(e.FromKey));
        break;
    case InputEventKind::Move:
    case InputEventKind::Up:
        w.Var(uint32_t(e.FingerId));
        w.F32(e.Position.x);
        w.F32(e.Position.y);
        break;
    case InputEventKind::Cancel: w.Var(uint32_t(e.FingerId)); break;
    case InputEventKind::KeyDown:
    case InputEventKind::KeyUp: w.U8(uint8_t(e.K)); break;
    case InputEventKind::Text: w.Str(e.Text); break;
    case InputEventKind::ReleaseAll:
    case InputEventKind::Count: break;
    }
}

InputEvent ReadEvent(Reader& r) {
    InputEvent e;
    uint8_t kind = r.U8();
    // Tested before the cast, so the switch below only meets kinds this build has.
    if (kind >= uint8_t(InputEventKind::Count)) return r.Fail("an input event of unknown kind"), e;
    e.Kind = InputEventKind(kind);
    // A value out of range does not end ReadEvent: the reads that follow give zeros, and
    // UnpackFrames throws the whole result away once it sees the fault.
    auto finger = [&] {
        uint64_t f = r.Var();
        if (f > 1024) r.Fail("a finger number out of range");
        return int(f);
    };
    auto position = [&] {
        // Declarators in one statement are evaluated left to right, so x is read before y; as two
        // arguments of one call their order would not be fixed.
        float x = r.F32(), y = r.F32();
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f || std::fabs(y) > 1e6f)
            r.Fail("a touch position out of range");
        return Vec2(x, y);
    };
    switch (e.Kind) {
    case InputEventKind::Down: {
        e.FingerId = finger();
        e.Position = position();
        uint64_t taps = r.Var();
        // The highest value allowed is 1000 taps with the key bit set: 1000 * 2 + 1.
        if (taps > 2001) r.Fail("a tap count out of range");
        e.TapCount = int(taps >> 1);
        e.FromKey = (taps & 1) != 0;
        break;
    }
    case InputEventKind::Move:
    case InputEventKind::Up:
        e.FingerId = finger();
        e.Position = position();
        break;
    case InputEventKind::Cancel: e.FingerId = finger(); break;
    case InputEventKind::KeyDown:
    case InputEventKind::KeyUp: {
        uint8_t k = r.U8();
        if (k >= uint8_t(Key::Count)) r.Fail("a key of unknown number");
        e.K = Key(k);
        break;
    }
    case InputEventKind::Text: e.Text = r.Str(); break;
    case InputEventKind::ReleaseAll:
    case InputEventKind::Count: break;
    }
    return e;
}

// Writes each frame as a tag byte and the fields its bits name, or a run of like frames as one
// repeat record. Three frames of 0.016667 s without events take six bytes: a tag and three bytes
// for 16667, then a repeat tag and the count 2.
std::vector<uint8_t> PackFrames(const std::vector<ReplayFrame>& frames) {
    Writer w;
    int64_t lastMicros = 0;
    double lastTime = -1;
    bool lastFocused = true;
    for (size_t i = 0; i < frames.size();) {
        const ReplayFrame& f = frames[i];
        // A repeat needs an earlier frame to copy, hence i > 0. Frame i itself meets the inner
        // condition too, so n ends at 1 or more and the loop moves on. The frame before may have
        // had events; only its time and focus are repeated.
        if (i > 0 && f.Events.empty() && f.RealDelta == lastTime && f.Focused == lastFocused) {
            size_t n = 0;
            while (i + n < frames.size() && frames[i + n].Events.empty() && frames[i + n].RealDelta == lastTime &&
                   frames[i + n].Focused == lastFocused)
                ++n;
            w.U8(TagRepeat | (lastFocused ? 0 : TagUnfocused));
            w.Var(n);
            i += n;
            continue;
        }
        int64_t micros = 0;
        uint8_t tag = f.Focused ? 0 : TagUnfocused;
        bool whole = WholeMicros(f.RealDelta, &micros);
        tag |= whole ? TagMicros : TagRawTime;
        if (!f.Events.empty()) tag |= TagEvents;
        w.U8(tag);
        if (whole) {
            // Times are steps from the last whole-microsecond frame, and a raw one in between
            // leaves lastMicros alone: 16667, a raw time, 16670 stores 16667, the raw bits and 3.
            // UnpackFrames has to keep the same count.
            w.SVar(micros - lastMicros);
            lastMicros = micros;
        } else {
            w.F64(f.RealDelta);
        }
        if (!f.Events.empty()) {
            w.Var(f.Events.size());
            for (const InputEvent& e : f.Events) WriteEvent(w, e);
        }
        lastTime = f.RealDelta;
        lastFocused = f.Focused;
        ++i;
    }
    return std::move(w.Bytes);
}

// Rebuilds the frames by carrying lastMicros and lastTime along just as PackFrames did. Records
// are held to frameCount before they add frames, so a few bytes of repeat cannot grow the list
// past it; too few frames are found at the end.
Result<std::vector<ReplayFrame>> UnpackFrames(const std::vector<uint8_t>& packed, size_t frameCount,
                                              const ReplayLimits& limits) {
    Reader r(packed.data(), packed.size(), limits.MaxTextBytes);
    std::vector<ReplayFrame> frames;
    // DecodeReplay has already held frameCount to limits.MaxFrames, which bounds this reservation.
    frames.reserve(frameCount);
    int64_t lastMicros = 0;
    double lastTime = 1.0 / 60.0;
    while (r.Ok() && !r.AtEnd()) {
        uint8_t tag = r.U8();
        if (tag & ~TagKnown) {
            r.Fail("a frame of unknown kind");
            break;
        }
        bool focused = !(tag & TagUnfocused);
        if (tag & TagRepeat) {
            uint64_t n = r.Var();
            // A repeat may carry the focus bit and nothing else, since a time or events of its own
            // would contradict it.
            if (tag != TagRepeat && tag != (TagRepeat | TagUnfocused)) {
                r.Fail("a frame of unknown kind");
                break;
            }
            // Comparing n with the room left, not a sum with frameCount, keeps a huge n from
            // wrapping round. The subtraction cannot go below zero because the list never outgrows
            // frameCount.
            if (frames.empty() || n == 0 || n > frameCount - frames.size()) {
                r.Fail("more frames than the header says");
                break;
            }
            frames.insert(frames.end(), size_t(n), ReplayFrame{lastTime, focused, {}});
            continue;
        }
        if (frames.size() >= frameCount) {
            r.Fail("more frames than the header says");
            break;
        }
        ReplayFrame f;
        f.Focused = focused;
        // Exactly one of the two time tags must be set; both or neither ends in the last branch.
        if ((tag & TagMicros) && !(tag & TagRawTime)) {
            int64_t delta = r.SVar();
            // The step is bounded before the addition, and the sum after it, so lastMicros stays
            // between 0 and one hour and the sum cannot overflow.
            if (delta < -3'600'000'000LL || delta > 3'600'000'000LL) {
                r.Fail("a frame time out of range");
                break;
            }
            lastMicros += delta;
            if (lastMicros < 0 || lastMicros > 3'600'000'000LL) {
                r.Fail("a frame time out of range");
                break;
            }
            // Must stay the same division as in WholeMicros, or times would come back slightly
            // changed.
            f.RealDelta = double(lastMicros) / 1e6;
        } else if ((tag & TagRawTime) && !(tag & TagMicros)) {
            f.RealDelta = r.F64();
            if (!std::isfinite(f.RealDelta) || f.RealDelta < 0 || f.RealDelta > 3600) {
                r.Fail("a frame time out of range");
                break;
            }
        } else {
            r.Fail("a frame without its time");
            break;
        }
        if (tag & TagEvents) {
            uint64_t n = r.Var();
            if (n == 0 || n > limits.MaxEventsPerFrame) {
                r.Fail("too many input events in a frame");
                break;
            }
            // Ok ends the loop at the first broken event, so the rest of the count is not filled
            // with empty ones.
            for (uint64_t k = 0; k < n && r.Ok(); ++k) f.Events.push_back(ReadEvent(r));
        }
        lastTime = f.RealDelta;
        frames.push_back(std::move(f));
    }
    if (!r.Ok()) return MakeError(ErrorCode::Corrupt, "frames: " + r.Fault());
    if (frames.size() != frameCount) return MakeError(ErrorCode::Corrupt, "frames: fewer frames than the header says");
    return frames;
}

// CRC-32 (IEEE 802.3, the one zlib and PNG use).
uint32_t Crc32(const uint8_t* data, size_t n) {
    // Built once, on the first call. Entry i holds what eight single-bit steps make of the byte i,
    // so the loop below needs one lookup per byte. The polynomial is in its bit-reversed form,
    // which is why both loops shift right.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Deflated frames; empty when this build has no zlib (the frames are then stored as they are).
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in) {
#if BW_REPLAY_ZLIB
    // The most that deflating can need, so compress2 has room; it then sets size to the length
    // used, to which out is cut.
    uLongf size = compressBound(uLong(in.size()));
    std::vector<uint8_t> out(size);
    // An empty result makes EncodeReplay store the frames as they are, so a failure here costs
    // space but no data.
    if (compress2(out.data(), &size, in.data(), uLong(in.size()), 9) != Z_OK) return {};
    out.resize(size);
    return out;
#else
    (void)in;
    return {};
#endif
}

// The caller must know the unpacked size beforehand, as it sets the buffer that uncompress may
// fill. A result of another length counts as damage, even if the stream itself unpacks.
Result<std::vector<uint8_t>> Inflate(const uint8_t* data, size_t size, size_t expected) {
#if BW_REPLAY_ZLIB
    std::vector<uint8_t> out(expected);
    uLongf outSize = uLongf(expected);
    if (uncompress(out.data(), &outSize, data, uLong(size)) != Z_OK || outSize != expected)
        return MakeError(ErrorCode::Corrupt, "frames: the packed frames do not unpack");
    return out;
#else
    (void)data, (void)size, (void)expected;
    return MakeError(ErrorCode::Unsupported, "frames: this build cannot unpack deflated frames");
#endif
}

} // namespace

std::vector<uint8_t> EncodeReplay(const Replay& replay) {
    Writer w;
    w.Bytes.insert(w.Bytes.end(), Magic, Magic + 4);
    // The version sits at fixed bytes 4 and 5, low byte first, so that DecodeReplay can judge it
    // before it reads anything whose layout may depend on it.
    w.U8(uint8_t(Replay::FormatVersion & 0xff));
    w.U8(uint8_t(Replay::FormatVersion >> 8));
    w.Str(replay.ContentVersion);
    w.Str(replay.Scene);
    const SimulationStart& s = replay.Start;
    w.U64(s.Seed);
    w.F64(s.GameClock);
    w.F64(s.RealClock);
    w.SVar(s.FrameCount);
    w.F32(s.TimeScale);
    w.F32(s.FixedDeltaTime);
    w.SVar(s.TargetFrameRate);
    w.F64(s.GameSegment);
    w.F64(s.RealSegment);
    w.Var(uint32_t(replay.ScreenSize.x));
    w.Var(uint32_t(replay.ScreenSize.y));
    w.U8(uint8_t((replay.GamesScreens ? FlagGamesScreens : 0) | (replay.PrefersReducedMotion ? FlagReducedMotion : 0) |
                 (replay.SceneOpFrames ? FlagSceneOps : 0)));
    w.Var(replay.Store.size());
    // The map is walked in key order, so equal stores give equal bytes.
    for (const auto& [key, value] : replay.Store) {
        w.Str(key);
        w.SVar(value);
    }
    w.Str(replay.PlayerName);
    w.SVar(replay.Score);
    w.Str(replay.Board);
    // An empty list still sets the flag and writes a count of 0, so it reads back as an empty list
    // and not as none.
    if (replay.SceneOpFrames) {
        // Each load's frame as the step from the one before (they never go back).
        w.Var(replay.SceneOpFrames->size());
        uint32_t lastOp = 0;
        for (uint32_t f : *replay.SceneOpFrames) {
            // Frames 0, 5, 5, 9 become 0, 5, 0, 4. Var holds no negative numbers, so a frame
            // before the last one would be written as a step of 0.
            w.Var(f >= lastOp ? f - lastOp : 0);
            lastOp = std::max(lastOp, f);
        }
    }
    std::vector<uint8_t> packed = PackFrames(replay.Frames);
    std::vector<uint8_t> deflated = Deflate(packed);
    // A stored size of 0 means the frames follow as they are (no zlib here, or nothing gained).
    const bool raw = deflated.empty() || deflated.size() >= packed.size();
    const std::vector<uint8_t>& body = raw ? packed : deflated;
    w.Var(replay.Frames.size());
    // Inflate needs this size for its buffer, and for raw frames it is the length of the body
    // itself.
    w.Var(packed.size());
    w.Var(raw ? 0 : deflated.size());
    w.Bytes.insert(w.Bytes.end(), body.begin(), body.end());
    // The sum is taken before U32 appends it, so it covers everything from the magic to the last
    // frame byte.
    w.U32(Crc32(w.Bytes.data(), w.Bytes.size()));
    return std::move(w.Bytes);
}

// Tests run from the outside in: magic, version, size, checksum, header ranges, frames. The
// version comes before the checksum so that a file of another format is called Unsupported and not
// damaged.
Result<Replay> DecodeReplay(const std::vector<uint8_t>& bytes, const ReplayLimits& limits) {
    auto corrupt = [](const std::string& why) { return MakeError(ErrorCode::Corrupt, "damaged replay: " + why); };
    // Magic, version and checksum alone make 4 + 2 + 4 = 10 bytes; with fewer, body - 6 below
    // would wrap round.
    if (bytes.size() < 10 || std::memcmp(bytes.data(), Magic, 4) != 0) return corrupt("not a replay file");
    const uint16_t version = uint16_t(bytes[4] | (bytes[5] << 8));
    if (version < Replay::OldestFormatVersion || version > Replay::FormatVersion)
        return MakeError(ErrorCode::Unsupported, "replay format version " + std::to_string(version) +
                                                     " is not supported (this build reads version " +
                                                     std::to_string(Replay::FormatVersion) + ")");
    if (bytes.size() > limits.MaxFileBytes)
        return corrupt("larger than " + std::to_string(limits.MaxFileBytes) + " bytes");
    const size_t body = bytes.size() - 4;
    uint32_t stored = uint32_t(bytes[body]) | uint32_t(bytes[body + 1]) << 8 | uint32_t(bytes[body + 2]) << 16 |
                      uint32_t(bytes[body + 3]) << 24;
    if (Crc32(bytes.data(), body) != stored) return corrupt("checksum mismatch");

    Reader r(bytes.data() + 6, body - 6, limits.MaxTextBytes);
    Replay out;
    out.ContentVersion = r.Str();
    out.Scene = r.Str();
    SimulationStart& s = out.Start;
    s.Seed = r.U64();
    s.GameClock = r.F64();
    s.RealClock = r.F64();
    s.FrameCount = r.SVar();
    s.TimeScale = r.F32();
    s.FixedDeltaTime = r.F32();
    s.TargetFrameRate = int(r.SVar());
    s.GameSegment = r.F64();
    s.RealSegment = r.F64();
    // Range faults in the header do not return at once but collect in r, which is asked after the
    // frame block is skipped. Fields read after a fault are zeros and may fail their own tests,
    // yet the first reason stays.
    for (double d : {s.GameClock, s.RealClock, s.GameSegment, s.RealSegment})
        if (!std::isfinite(d) || d < 0 || d > 1e9) r.Fail("a start clock out of range");
    if (!std::isfinite(s.TimeScale) || s.TimeScale < 0 || s.TimeScale > 100 || !std::isfinite(s.FixedDeltaTime) ||
        s.FixedDeltaTime < 0 || s.FixedDeltaTime > 1 || s.FrameCount < 0 || s.TargetFrameRate > 10000)
        r.Fail("a start value out of range");
    uint64_t w = r.Var(), h = r.Var();
    if (w < 1 || h < 1 || w > 16384 || h > 16384) r.Fail("a screen size out of range");
    out.ScreenSize = {int(w), int(h)};
    uint8_t flags = r.U8();
    // Version 1 has only the first flag, so the later bits in such a file are refused and not
    // acted on.
    const uint8_t known = version >= 2 ? (FlagGamesScreens | FlagReducedMotion | FlagSceneOps) : FlagGamesScreens;
    if (flags & ~known) r.Fail("unknown flags");
    out.GamesScreens = flags & FlagGamesScreens;
    out.PrefersReducedMotion = flags & FlagReducedMotion;
    uint64_t keys = r.Var();
    if (keys > 1024) r.Fail("too many stored values");
    for (uint64_t i = 0; i < keys && r.Ok(); ++i) {
        std::string key = r.Str();
        int64_t value = r.SVar();
        // Tested while still 64 bits wide, since the cast to int would hide an overflow.
        if (!FitsInt32(value)) r.Fail("a stored value out of range");
        out.Store[key] = int(value);
    }
    out.PlayerName = r.Str();
    int64_t score = r.SVar();
    if (score < 0 || !FitsInt32(score)) r.Fail("a score out of range");
    out.Score = int32_t(score);
    out.Board = r.Str();
    std::vector<uint32_t> ops;
    if (flags & FlagSceneOps) {
        uint64_t n = r.Var();
        if (n > limits.MaxFrames) r.Fail("more scene loads than a replay may have frames");
        uint64_t frame = 0;
        for (uint64_t i = 0; i < n && r.Ok(); ++i) {
            frame += r.Var();
            // A rough bound, because the frame count comes later in the file; the exact test
            // against Frames follows once they are unpacked.
            if (frame > limits.MaxFrames + 1) r.Fail("a scene load after the last frame");
            ops.push_back(uint32_t(frame));
        }
    }
    uint64_t frameCount = r.Var(), packedSize = r.Var(), deflatedSize = r.Var();
    if (frameCount > limits.MaxFrames) r.Fail("longer than " + std::to_string(limits.MaxFrames) + " frames");
    // The upper bound limits what Inflate allocates for a small file that claims a huge content:
    // 16 times the file limit, 64 MiB by default.
    if (packedSize > limits.MaxFileBytes * 16 || packedSize < frameCount / 4096) r.Fail("an impossible frame size");
    // Taken before Skip, which then proves that the whole block lies inside the file; the AtEnd
    // test proves that nothing but the checksum follows it.
    const uint8_t* deflated = r.Here();
    const bool raw = deflatedSize == 0;
    r.Skip(size_t(raw ? packedSize : deflatedSize));
    if (r.Ok() && !r.AtEnd()) r.Fail("bytes after the frames");
    if (!r.Ok()) return corrupt(r.Fault());
    auto packed = raw ? Result<std::vector<uint8_t>>(std::vector<uint8_t>(deflated, deflated + packedSize))
                      : Inflate(deflated, size_t(deflatedSize), size_t(packedSize));
    if (!packed) {
        // This code speaks of the build, which lacks zlib, and not of the file, so it is passed on
        // instead of being called damage.
        if (packed.GetError().Code == ErrorCode::Unsupported) return packed.GetError();
        return corrupt(packed.GetError().Message);
    }
    auto frames = UnpackFrames(packed.Value(), size_t(frameCount), limits);
    if (!frames) return corrupt(frames.GetError().Message);
    out.Frames = std::move(frames.Value());
    // A new Replay holds an empty list, which would claim that no load completed, so a file
    // without the flag has to clear it to none. Steps only go forward, so testing the last entry
    // covers the others, and k + 1 stands for Frames[k], which makes Frames.size() the highest
    // valid number.
    if (!(flags & FlagSceneOps)) out.SceneOpFrames.reset();
    else if (!ops.empty() && ops.back() > out.Frames.size()) return corrupt("a scene load after the last frame");
    else out.SceneOpFrames = std::move(ops);
    return out;
}

Result<void> SaveReplay(const std::filesystem::path& file, const Replay& replay) {
    std::vector<uint8_t> bytes = EncodeReplay(replay);
    return WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<Replay> LoadReplay(const std::filesystem::path& file, const ReplayLimits& limits) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return MakeError(ErrorCode::FileNotFound, file.string() + ": no such replay file");
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return MakeError(ErrorCode::Io, file.string() + ": " + ec.message());
    // DecodeReplay has the same limit, but testing it here keeps an oversized file from being
    // loaded into memory first.
    if (size > limits.MaxFileBytes)
        return MakeError(ErrorCode::Corrupt, file.string() + ": damaged replay: larger than " +
                                                 std::to_string(limits.MaxFileBytes) + " bytes");
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(size);
    // A read that gets fewer bytes than asked fails the stream, so a file that shrank since its
    // size was taken ends here.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        return MakeError(ErrorCode::Io, file.string() + ": cannot be read");
    auto replay = DecodeReplay(bytes, limits);
    if (!replay) return MakeError(replay.GetError().Code, file.string() + ": " + replay.GetError().Message);
    return replay;
}

} // namespace bw

#pragma once
// Where the primary pointer's state comes from, frame by frame: the SDL event stream, a
// recorded timeline being replayed, a test script, or a built-in player.
#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct PointerSample {
    bool down = false;
    glm::vec2 position{0.0f};
    friend bool operator==(const PointerSample&, const PointerSample&) = default;
};

class PointerSource {
public:
    virtual ~PointerSource() = default;
    // The pointer's state for this frame (frame counts from 0 at the first tick), or nothing to
    // keep the previous state.
    virtual std::optional<PointerSample> Sample(int64_t frame) = 0;
};

// A timeline of pointer changes by frame: each entry holds from its frame until the next one.
// Used by tests, by --replay, and written by --record.
class PointerTimeline : public PointerSource {
public:
    void Set(int64_t frame, PointerSample sample) { _changes[frame] = sample; }
    void Press(int64_t frame, glm::vec2 at) { Set(frame, {true, at}); }
    void Release(int64_t frame, glm::vec2 at) { Set(frame, {false, at}); }
    std::optional<PointerSample> Sample(int64_t frame) override;

    bool Empty() const { return _changes.empty(); }
    int64_t LastFrame() const { return _changes.empty() ? -1 : _changes.rbegin()->first; }
    const std::map<int64_t, PointerSample>& Changes() const { return _changes; }

    // File form: {"format":"punchrun-pointer","version":1,"width":W,"height":H,
    //             "changes":[[frame, down (0|1), x, y], ...]}
    std::string ToJson(int width, int height) const;
    // Reads that form; on failure returns false and says what and where in error.
    static bool FromJson(std::string_view text, PointerTimeline& out, std::string& error);

private:
    std::map<int64_t, PointerSample> _changes;
};

}  // namespace Platform

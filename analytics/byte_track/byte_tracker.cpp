// One class's ByteTrack: the frame update, the cost matrix with its clothing and motion
// rules, the bounded assignment and the track list operations.
#include "analytics/byte_track/byte_tracker.h"

#include "analytics/byte_track/lapjv.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace byte_track {

namespace {

// Carries one object class's tracks from frame to frame. Each update call wraps the detections as
// STrack objects, prices every track and detection pair through calcIouDistance and pairCost, and
// lets linearAssignment and execLapjv choose the pairs under a cost limit. The outcome moves
// shared STrack pointers between the tracked and lost lists, which are the state kept for the next
// call together with the frame and id counters. Ages are counted in update calls, so frames have
// to arrive in order, with a call even for a frame without detections.
constexpr char kCapacityMessage[] = "ByteTrack assignment capacity exceeded.";

// Clothing rules of the cost matrix.
constexpr float kAppearanceRejectBlend = 0.65F; // with appearance: farther never matches
constexpr float kAppearanceRejectPlain = 0.35F; // duplicate check: stricter
// At an IoU of 0.08 or less the cost stays unblended; otherwise identical clothing would pull a
// pair with no overlap from 1.0 down to 0.62.
constexpr float kBlendBelowCost = 0.92F;
// The two weights sum to 1, so a blend of values in 0..1 stays in 0..1.
constexpr float kIouWeight = 0.62F;
constexpr float kAppearanceWeight = 0.38F;

// Motion re-association of a lost track.
constexpr size_t kMinHistory = 3;
// Measured in box widths and heights, not pixels, so near and far objects are judged alike.
constexpr float kMinDisplacement = 0.32F;
constexpr float kStraightness = 0.68F;
constexpr float kMaxMotionError = 0.88F;
constexpr float kMaxMotionAppearance = 0.8F;

constexpr float kSecondMatchThresh = 0.5F;
constexpr float kUnconfirmedMatchThresh = 0.7F;
// A cost below 0.15 means an IoU above 0.85.
constexpr float kDuplicateCost = 0.15F;

std::vector<BYTETracker::STrackPtr> activatedOf(const std::vector<BYTETracker::STrackPtr>& tracks)
{
    std::vector<BYTETracker::STrackPtr> out;
    for (const auto& track : tracks)
        if (track->isActivated())
            out.push_back(track);
    return out;
}

} // namespace

// trackBuffer is given for 30 frames per second and rescaled, with the fraction cut off: a buffer
// of 30 at 15 fps gives 15 frames.
BYTETracker::BYTETracker(const int& frameRate, const int& trackBuffer, const float& trackThresh,
                         const float& highThresh, const float& matchThresh)
    : trackThresh_(trackThresh), highThresh_(highThresh), matchThresh_(matchThresh),
      maxTimeLost_(static_cast<uint64_t>(static_cast<double>(frameRate) / 30.0 * trackBuffer))
{
}

// Three associations run in turn, each working on what the earlier ones left over, and both lists
// are rebuilt only at the end.
std::vector<BYTETracker::STrackPtr> BYTETracker::update(const std::vector<Object>& objects)
{
    ++frameId_;

    // 1. Detections as tracks, split by score.
    std::vector<STrackPtr> high;
    std::vector<STrackPtr> low;
    for (const Object& object : objects) {
        auto track = std::make_shared<STrack>(object.rect, object.prob);
        track->appearance = object.appearance;
        (object.prob >= trackThresh_ ? high : low).push_back(track);
    }

    // 2. Confirmed and unconfirmed tracks, recently lost ones, and their prediction.
    std::vector<STrackPtr> activated;
    // These are still in the tracked list but not activated; they skip the prediction below and
    // are matched only in step 6.
    std::vector<STrackPtr> unconfirmed;
    for (const auto& track : trackedStracks_)
        (track->isActivated() ? activated : unconfirmed).push_back(track);
    // With maxTimeLost_ at 30, a track whose frame id is 100 can still be found at frame 130; at
    // 131 step 7 removes it.
    std::vector<STrackPtr> recentlyLost;
    for (const auto& track : lostStracks_)
        if (frameId_ - track->getFrameId() <= maxTimeLost_)
            recentlyLost.push_back(track);
    std::vector<STrackPtr> pool = jointStracks(activated, recentlyLost);
    for (const auto& track : pool)
        track->predict();

    // 3. With a lost track that has a motion history, low-score boxes join the first
    // association, where only the motion rule may pair them.
    const bool motionSwitch =
        !low.empty() && std::any_of(recentlyLost.begin(), recentlyLost.end(),
                                    [](const STrackPtr& t) { return t->historyCount >= kMinHistory; });
    // Marks where the low-score boxes start after the append: with 3 high and 2 low boxes, columns
    // 0-2 are high and 3-4 are low.
    const size_t highCount = high.size();
    if (motionSwitch)
        high.insert(high.end(), low.begin(), low.end());

    std::vector<STrackPtr> currentTracked;
    std::vector<STrackPtr> refound;
    std::vector<STrackPtr> currentLost;
    std::vector<STrackPtr> removed;
    // The state decides the call and the list: a Tracked track continues, while one from the lost
    // list is reactivated. Both lists are merged into the tracked list in step 8.
    auto take = [&](const STrackPtr& track, const STrackPtr& detection) {
        if (track->getSTrackState() == STrackState::Tracked) {
            track->update(*detection, frameId_);
            currentTracked.push_back(track);
        } else {
            track->reActivate(*detection, frameId_, -1);
            refound.push_back(track);
        }
    };

    // 4. First association.
    std::vector<std::pair<int, int>> matches;
    std::vector<int> unmatchedTracks;
    std::vector<int> unmatchedDetections;
    // Passing motionSwitch as the gate prices a low-score box at 1.0 unless the motion rule
    // accepts the pair.
    linearAssignment(calcIouDistance(pool, high, true, motionSwitch), pool.size(), high.size(), matchThresh_,
                     matches, unmatchedTracks, unmatchedDetections);
    for (const auto& [row, col] : matches)
        take(pool[row], high[col]);
    std::vector<STrackPtr> remainingDetections;
    std::vector<STrackPtr> lowLeft;
    for (int col : unmatchedDetections) {
        if (static_cast<size_t>(col) < highCount)
            remainingDetections.push_back(high[col]);
        else
            lowLeft.push_back(high[col]);
    }
    // Keeps a low-score box that was just paired from being offered again in the second
    // association.
    if (motionSwitch)
        low = lowLeft;
    // Lost tracks that found no partner are not carried on; they simply stay in lostStracks_.
    std::vector<STrackPtr> remainingTracked;
    for (int row : unmatchedTracks)
        if (pool[row]->getSTrackState() == STrackState::Tracked)
            remainingTracked.push_back(pool[row]);

    // 5. Second association: tracks left over against the low-score boxes.
    matches.clear();
    // linearAssignment appends to its outputs, and the old indices refer to other lists, so all
    // three have to be emptied before each round.
    unmatchedTracks.clear();
    unmatchedDetections.clear();
    linearAssignment(calcIouDistance(remainingTracked, low, true, false), remainingTracked.size(), low.size(),
                     kSecondMatchThresh, matches, unmatchedTracks, unmatchedDetections);
    for (const auto& [row, col] : matches)
        take(remainingTracked[row], low[col]);
    // A confirmed track that missed both associations becomes lost, not removed, so later frames
    // can find it again.
    for (int row : unmatchedTracks) {
        const STrackPtr& track = remainingTracked[row];
        if (track->getSTrackState() != STrackState::Lost) {
            track->markAsLost();
            currentLost.push_back(track);
        }
    }

    // 6. Unconfirmed tracks get one more chance; new tracks start from strong boxes.
    matches.clear();
    unmatchedTracks.clear();
    unmatchedDetections.clear();
    // Only high-score boxes left by the first association are offered here, so a weak box cannot
    // confirm a track.
    linearAssignment(calcIouDistance(unconfirmed, remainingDetections, true, false), unconfirmed.size(),
                     remainingDetections.size(), kUnconfirmedMatchThresh, matches, unmatchedTracks,
                     unmatchedDetections);
    for (const auto& [row, col] : matches) {
        unconfirmed[row]->update(*remainingDetections[col], frameId_);
        currentTracked.push_back(unconfirmed[row]);
    }
    // A single miss ends an unconfirmed track: it enters neither the tracked nor the lost list.
    for (int row : unmatchedTracks) {
        unconfirmed[row]->markAsRemoved();
        removed.push_back(unconfirmed[row]);
    }
    for (int col : unmatchedDetections) {
        const STrackPtr& detection = remainingDetections[col];
        // A box at or above trackThresh_ but below highThresh_ can continue a track but cannot
        // start one.
        if (detection->getScore() < highThresh_)
            continue;
        // Incremented before use, so the first id is 1, and an id is not reused within this
        // tracker.
        ++trackIdCount_;
        detection->activate(frameId_, trackIdCount_);
        currentTracked.push_back(detection);
    }

    // 7. Lost too long.
    for (const auto& track : lostStracks_) {
        // Tracks this old were kept out of the pool in step 2, so none of them can have been
        // refound in this frame.
        if (frameId_ - track->getFrameId() > maxTimeLost_) {
            track->markAsRemoved();
            removed.push_back(track);
        }
    }

    // 8, 9. New lists.
    trackedStracks_ = jointStracks(currentTracked, refound);
    // Needs the new tracked list first, since refound tracks leave the lost list by that
    // subtraction. The newly lost join next, and the removed ids are dropped last.
    lostStracks_ = subStracks(jointStracks(subStracks(lostStracks_, trackedStracks_), currentLost), removed);
    std::vector<STrackPtr> trackedKept;
    std::vector<STrackPtr> lostKept;
    // Writes to separate vectors because the outputs are cleared before the inputs are copied;
    // passing the members as outputs would empty them.
    removeDuplicateStracks(trackedStracks_, lostStracks_, trackedKept, lostKept);
    trackedStracks_ = std::move(trackedKept);
    lostStracks_ = std::move(lostKept);

    // The caller shares these STrack objects with the tracker, so the next update changes them
    // too. Tracks not yet activated stay in the list but are not returned.
    return activatedOf(trackedStracks_);
}

// Extends the straight line of the track's recent positions to the current frame and measures how
// far the detection lies from it. Needs at least one history entry, which pairCost ensures; cost
// is written only when the result is true.
bool BYTETracker::motionMatches(const STrack& track, const STrack& detection, float& cost) const
{
    // About three fifths of the lost time, at most 9 frames: 30 gives 18, cut to 9, while 10 gives
    // 6.
    const uint64_t window = std::min<uint64_t>(maxTimeLost_ - (2 * maxTimeLost_) / 5, 9);
    // The history is a ring of five and historyNext is the slot after the newest entry. With
    // historyNext 2 and a count of 3 the entries run 4, 0, 1, so the newest is 1 and the oldest 4.
    const MotionEntry& newest = track.history[(track.historyNext + 4) % 5];
    const MotionEntry& oldest = track.history[(track.historyNext + 5 - track.historyCount) % 5];
    // The first comparison also keeps the unsigned subtraction from wrapping around.
    if (!(newest.frame < frameId_ && frameId_ - newest.frame <= window))
        return false;
    // The floor of 8 pixels keeps tiny boxes from inflating the normalised distances or dividing
    // by zero.
    const float w = std::max(newest.width, 8.0F);
    const float h = std::max(newest.height, 8.0F);
    const float displacement = std::hypot((newest.x - oldest.x) / w, (newest.y - oldest.y) / h);
    if (displacement < kMinDisplacement)
        return false;
    float path = 0.0F;
    // Sums the steps from oldest to newest. Moving 0.6 forward and 0.2 back gives a path of 0.8
    // but a displacement of 0.4, a ratio of 0.5, which fails the 0.68 straightness test.
    for (size_t k = 1; k < track.historyCount; ++k) {
        const MotionEntry& from = track.history[(track.historyNext + 5 - track.historyCount + k - 1) % 5];
        const MotionEntry& to = track.history[(track.historyNext + 5 - track.historyCount + k) % 5];
        path += std::hypot((to.x - from.x) / w, (to.y - from.y) / h);
    }
    if (displacement < kStraightness * path)
        return false;
    // Keeps the divisor below above zero.
    if (newest.frame <= oldest.frame)
        return false;
    // Share of the observed move to add: with history from frame 10 to 14 and the current frame
    // 16, r is 2 / 4 = 0.5, so the expected centre lies half the past displacement further on.
    const float r = static_cast<float>(frameId_ - newest.frame) / static_cast<float>(newest.frame - oldest.frame);
    const Rect<float>& box = detection.getRect();
    const float cx = box.x() + box.width() / 2;
    const float cy = box.y() + box.height() / 2;
    const float error = std::abs(cx - newest.x - (newest.x - oldest.x) * r) / w
        + 0.65F * std::abs(cy - newest.y - (newest.y - oldest.y) * r) / h
        + 0.6F * std::abs(box.height() - newest.height) / h;
    // The negated comparison also rejects a NaN error. The detection must have a measured
    // descriptor, though the track need not.
    if (!(error < kMaxMotionError) || !detection.appearance.valid)
        return false;
    // This looser limit also lets a lost track match at a clothing distance between 0.65 and 0.8,
    // where pairCost has already set the overlap cost to 1.0.
    if (track.appearance.valid && !(track.appearance.distance(detection.appearance) < kMaxMotionAppearance))
        return false;
    // Maps the error to a cost from 0.16 to just under 0.70, comparable with the overlap costs: an
    // error of 0.4 gives 0.404.
    cost = 0.16F + 0.61F * error;
    return true;
}

// Turns an overlap cost c (1 - IoU) into the final pair cost: clothing first, then motion for lost
// tracks, then the low-score gate. For example, c = 0.5 with clothing distance 0.2 gives 0.62 *
// 0.5 + 0.38 * 0.2 = 0.386.
float BYTETracker::pairCost(float c, const STrack& track, const STrack& detection, bool useAppearance,
                            bool gateLowScore) const
{
    const bool lowScore = detection.getScore() < trackThresh_;
    if (track.appearance.valid && detection.appearance.valid) {
        const float s = track.appearance.distance(detection.appearance);
        if (useAppearance) {
            if (s > kAppearanceRejectBlend)
                c = 1.0F;
            else if (c < kBlendBelowCost)
                c = kIouWeight * c + kAppearanceWeight * s;
        } else {
            if (s > kAppearanceRejectPlain)
                c = 1.0F;
            // Without appearance blending the function returns here, so the duplicate check does
            // not reach the motion rule.
            return gateLowScore && lowScore ? 1.0F : c;
        }
    } else if (!useAppearance) {
        return gateLowScore && lowScore ? 1.0F : c;
    }
    // For these tracks an accepted motion match replaces the overlap cost altogether. The extra
    // 0.05 favours a strong box over a weak one at equal error, and without a motion match a weak
    // box costs 1.0 even when the gate is off.
    if (track.getSTrackState() == STrackState::Lost && track.historyCount >= kMinHistory) {
        float motionCost = 0.0F;
        if (motionMatches(track, detection, motionCost))
            return motionCost + (lowScore ? 0.05F : 0.0F);
        return lowScore ? 1.0F : c;
    }
    return gateLowScore && lowScore ? 1.0F : c;
}

std::vector<std::vector<float>> BYTETracker::calcIouDistance(const std::vector<STrackPtr>& a,
                                                             const std::vector<STrackPtr>& b, bool useAppearance,
                                                             bool gateLowScore) const
{
    // An empty result stands for no rows or no columns; linearAssignment then relies on the sizes
    // passed beside it.
    if (a.empty() || b.empty())
        return {};
    std::vector<Rect<float>> rectsA;
    std::vector<Rect<float>> rectsB;
    rectsA.reserve(a.size());
    rectsB.reserve(b.size());
    for (const auto& track : a)
        rectsA.push_back(track->getRect());
    for (const auto& track : b)
        rectsB.push_back(track->getRect());
    // Holds IoU values at first; the loop below overwrites each one with its cost.
    std::vector<std::vector<float>> cost = calcIous(rectsA, rectsB);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            cost[i][j] = pairCost(1.0F - cost[i][j], *a[i], *b[j], useAppearance, gateLowScore);
    return cost;
}

std::vector<std::vector<float>> BYTETracker::calcIous(const std::vector<Rect<float>>& a,
                                                      const std::vector<Rect<float>>& b)
{
    if (a.empty() || b.empty())
        return {};
    // The sum counts, not the product, because the solver's matrix is padded to rows + columns. At
    // the limit of 1024 it holds 1024 * 1024 doubles, 8 MiB.
    if (a.size() + b.size() > kAssignmentCapacity)
        throw std::length_error(kCapacityMessage);
    std::vector<std::vector<float>> ious(a.size(), std::vector<float>(b.size()));
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            ious[i][j] = a[i].calcIoU(b[j]);
    return ious;
}

// Splits rows and columns into matched pairs and leftovers, appending to the three output lists
// without clearing them.
void BYTETracker::linearAssignment(const std::vector<std::vector<float>>& cost, size_t rows, size_t cols,
                                   float thresh, std::vector<std::pair<int, int>>& matches,
                                   std::vector<int>& unmatchedRows, std::vector<int>& unmatchedCols)
{
    // The matrix cannot tell 0 x 5 from 5 x 0, so the leftovers are listed from rows and cols.
    if (cost.empty()) {
        for (size_t i = 0; i < rows; ++i)
            unmatchedRows.push_back(static_cast<int>(i));
        for (size_t j = 0; j < cols; ++j)
            unmatchedCols.push_back(static_cast<int>(j));
        return;
    }
    std::vector<int> rowSol;
    std::vector<int> colSol;
    execLapjv(cost, rowSol, colSol, true, thresh, false);
    for (size_t i = 0; i < rowSol.size(); ++i) {
        if (rowSol[i] >= 0)
            matches.emplace_back(static_cast<int>(i), rowSol[i]);
        else
            unmatchedRows.push_back(static_cast<int>(i));
    }
    for (size_t j = 0; j < colSol.size(); ++j)
        if (colSol[j] < 0)
            unmatchedCols.push_back(static_cast<int>(j));
}

// Builds a square matrix for lapjv_internal and translates its answer back to the real rows and
// columns.
double BYTETracker::execLapjv(const std::vector<std::vector<float>>& cost, std::vector<int>& rowSol,
                              std::vector<int>& colSol, bool extendCost, float costLimit, bool returnCost)
{
    const size_t rows = cost.size();
    const size_t cols = rows == 0 ? 0 : cost[0].size();
    if (rows < 1 || cols < 1 || rows > kAssignmentCapacity || rows + cols > kAssignmentCapacity)
        throw std::length_error(kCapacityMessage);
    for (const auto& row : cost)
        if (row.size() != cols)
            throw std::runtime_error("The cost matrix rows differ in length.");
    if (rows != cols && !extendCost)
        throw std::runtime_error("The `extend_cost` variable should set True");

    // Padded to rows + columns: a dummy partner costs half the limit, so a real pair
    // only wins when it costs less than the limit.
    size_t n = rows;
    const bool padded = extendCost || costLimit < std::numeric_limits<float>::max();
    if (padded)
        n = rows + cols;
    std::vector<double> cells(n * n);
    if (padded) {
        double fill = static_cast<double>(costLimit) / 2.0;
        // Without a limit the filler exceeds every real cost, so leaving a pair apart costs more
        // than joining it.
        if (!(costLimit < std::numeric_limits<float>::max())) {
            double largest = 0.0;
            for (const auto& row : cost)
                for (float c : row)
                    largest = std::max(largest, static_cast<double>(c));
            fill = largest + 1.0;
        }
        // The dummy-to-dummy corner is free, so dummies released by a real pair add nothing. With
        // a limit of 0.5, a pair at 0.4 beats two dummies at 0.25 each, while a pair at 0.6 loses
        // to them.
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                cells[i * n + j] = (i >= rows && j >= cols) ? 0.0 : fill;
    }
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < cols; ++j)
            cells[i * n + j] = cost[i][j];
    // These point into cells, which must not be resized until the solver returns.
    std::vector<const double*> rowPointers(n);
    for (size_t i = 0; i < n; ++i)
        rowPointers[i] = &cells[i * n];

    std::vector<int> x(n);
    std::vector<int> y(n);
    if (lapjv_internal(n, rowPointers.data(), x.data(), y.data()) != 0)
        throw std::runtime_error("The result of lapjv_internal() is invalid.");

    rowSol.assign(rows, -1);
    colSol.assign(cols, -1);
    double total = 0.0;
    for (size_t i = 0; i < rows; ++i) {
        // A partner index of cols or more is a dummy, so the row keeps -1.
        if (x[i] >= 0 && static_cast<size_t>(x[i]) < cols) {
            rowSol[i] = x[i];
            if (returnCost)
                total += cost[i][static_cast<size_t>(x[i])];
        }
    }
    for (size_t j = 0; j < cols; ++j)
        if (y[j] >= 0 && static_cast<size_t>(y[j]) < rows)
            colSol[j] = y[j];
    return total;
}

// Union by track id; when an id occurs in both lists, the entry from a is kept, and the order is a
// followed by the new ones of b.
std::vector<BYTETracker::STrackPtr> BYTETracker::jointStracks(const std::vector<STrackPtr>& a,
                                                              const std::vector<STrackPtr>& b)
{
    std::vector<STrackPtr> out = a;
    for (const auto& track : b) {
        const bool present = std::any_of(out.begin(), out.end(), [&](const STrackPtr& t) {
            return t->getTrackId() == track->getTrackId();
        });
        if (!present)
            out.push_back(track);
    }
    return out;
}

// Difference by track id. The map returns the result in ascending id order and keeps the first of
// repeated ids in a.
std::vector<BYTETracker::STrackPtr> BYTETracker::subStracks(const std::vector<STrackPtr>& a,
                                                            const std::vector<STrackPtr>& b)
{
    std::map<uint64_t, STrackPtr> byId;
    for (const auto& track : a)
        byId.emplace(track->getTrackId(), track);
    for (const auto& track : b)
        byId.erase(track->getTrackId());
    std::vector<STrackPtr> out;
    out.reserve(byId.size());
    for (auto& [id, track] : byId)
        out.push_back(track);
    return out;
}

// Drops one of each tracked and lost pair that overlap almost fully, unless measured clothing
// differs by more than 0.35. If either list is empty there are no costs and everything is kept.
void BYTETracker::removeDuplicateStracks(const std::vector<STrackPtr>& a, const std::vector<STrackPtr>& b,
                                         std::vector<STrackPtr>& aKept, std::vector<STrackPtr>& bKept) const
{
    const std::vector<std::vector<float>> cost = calcIouDistance(a, b, false, false);
    std::vector<char> dropA(a.size(), 0);
    std::vector<char> dropB(b.size(), 0);
    for (size_t i = 0; i < cost.size(); ++i) {
        for (size_t j = 0; j < cost[i].size(); ++j) {
            if (!(cost[i][j] < kDuplicateCost))
                continue;
            // The longer-lived track survives: a span of 40 frames beats one of 4. On a tie the
            // entry from a is dropped.
            const auto lifeA = static_cast<int32_t>(a[i]->getFrameId() - a[i]->getStartFrameId());
            const auto lifeB = static_cast<int32_t>(b[j]->getFrameId() - b[j]->getStartFrameId());
            if (lifeA > lifeB)
                dropB[j] = 1;
            else
                dropA[i] = 1;
        }
    }
    aKept.clear();
    bKept.clear();
    for (size_t i = 0; i < a.size(); ++i)
        if (!dropA[i])
            aKept.push_back(a[i]);
    for (size_t j = 0; j < b.size(); ++j)
        if (!dropB[j])
            bKept.push_back(b[j]);
}

} // namespace byte_track

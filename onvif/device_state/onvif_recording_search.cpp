/*
 * Opens a recording search on the device, gathers the recordings from its result pages and closes
 * the search again. The token of the first reply is checked and copied into both the poll and the
 * end request before polling starts, so closing needs nothing from the polls. Pages are merged
 * through a set of recording tokens, which keeps repeats out of the result. The caller's stop flag
 * is looked at between the device calls and is not passed into them.
 */
#include "onvif/device_state/onvif_recording_search.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_util.h"
#include "onvif/services/search/tse_req.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace {

bool stopped(const std::atomic<bool>* stop)
{
    return stop != nullptr && stop->load(std::memory_order_acquire);
}

// Sleeps in short steps so that a stop is seen within 50 ms.
void sleep_unless_stopped(int ms, const std::atomic<bool>* stop)
{
    // The deadline is fixed once on the steady clock, so slices that overrun do not add up and a
    // changed wall clock has no effect.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopped(stop) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 50)));
}

} // namespace

int onvif_copy_search_token(const char* token, size_t token_size, char* field, size_t field_size)
{
    if (token == nullptr || field == nullptr || field_size < 2)
        return 0;
    size_t len = strnlen(token, token_size);
    // strnlen gives token_size when it finds no zero byte, so the last test rejects an
    // unterminated token. A token that is too long is refused, not cut, because a cut one would no
    // longer name this search.
    if (len == 0 || len >= field_size || len >= token_size)
        return 0;
    memcpy(field, token, len);
    field[len] = '\0';
    return 1;
}

OnvifRecordingSearchResult onvif_recording_search(ONVIF_DEVICE* device, const OnvifRecordingSearchLimits& limits,
    const std::atomic<bool>* stop, const std::function<void(int)>& sleep_ms)
{
    OnvifRecordingSearchResult out;
    if (device == nullptr || stopped(stop))
        return out;
    tse_FindRecordings_REQ find;
    memset(&find, 0, sizeof(find));
    find.MaxMatchesFlag = 1;
    find.MaxMatches = limits.max_recordings;
    find.KeepAliveTime = limits.keep_alive_s;
    tse_FindRecordings_RES token;
    memset(&token, 0, sizeof(token));
    if (!onvif_tse_FindRecordings(device, &find, &token))
        return out;
    tse_GetRecordingSearchResults_REQ poll;
    memset(&poll, 0, sizeof(poll));
    tse_EndSearch_REQ end;
    memset(&end, 0, sizeof(end));
    // Without a usable token the search can be neither polled nor ended, so the result goes back
    // with started still false.
    if (!onvif_copy_search_token(token.SearchToken, sizeof(token.SearchToken), poll.SearchToken,
            sizeof(poll.SearchToken))
        || !onvif_copy_search_token(token.SearchToken, sizeof(token.SearchToken), end.SearchToken,
            sizeof(end.SearchToken)))
        return out;
    out.started = true;

    std::set<std::string> seen;
    auto start = std::chrono::steady_clock::now();
    while (!stopped(stop)) {
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // With the default limits and sleep, polls start at 0, 750, ... 14250 ms at the earliest,
        // so 20 at most.
        if (elapsed.count() >= limits.limit_ms || int(out.found.size()) >= limits.max_recordings)
            break;
        tse_GetRecordingSearchResults_RES page;
        memset(&page, 0, sizeof(page));
        int ok = onvif_tse_GetRecordingSearchResults(device, &poll, &page);
        out.polls++;
        if (ok) {
            for (_RecordingInformationList* r = page.RecordingInformation; r; r = r->next) {
                if (int(out.found.size()) >= limits.max_recordings)
                    break;
                const char* rec = r->RecordingInformation.RecordingToken;
                std::string rec_token(rec, strnlen(rec, sizeof(r->RecordingInformation.RecordingToken)));
                // insert reports true just for a new token: pages A, B and then B, C leave A, B,
                // C.
                if (!rec_token.empty() && seen.insert(rec_token).second)
                    out.found.push_back(r->RecordingInformation);
            }
            out.completed = page.SearchState == SearchState_Completed;
        }
        onvif_free_RecordingInformations(&page.RecordingInformation);
        // A failed poll is not retried; what earlier pages gave stays in found.
        if (!ok || out.completed || stopped(stop))
            break;
        if (sleep_ms)
            sleep_ms(limits.poll_ms);
        else
            sleep_unless_stopped(limits.poll_ms, stop);
    }
    // The token is released whatever ended the loop, a stop included.
    tse_EndSearch_RES ended;
    memset(&ended, 0, sizeof(ended));
    onvif_tse_EndSearch(device, &end, &ended);
    // Records that the request went out; its result is not looked at.
    out.ended = true;
    return out;
}

// The ONVIF operation table expanded from onvif_action.def, and its look-ups.
#include "onvif/core/onvif_action.h"

#include <array>

// Expands one operation list into parallel tables and turns operation numbers into rows of them.
// onvif_find_action_by_type and onvif_op_info both go through row_of, which checks the range and
// reads kIndex, an index built at compile time. One row index fits g_onvif_acts and kOps alike
// only because both expand the same .def in the same order. Services need no index, as their
// number is the subscript itself.
const ONVIF_ACTION g_onvif_acts[ONVIF_ACTION_COUNT] = {
#define ONVIF_OP(num, SVC, svc, Name, action, req, reply, body, reset) {e##SVC##_##Name, action},
#include "onvif/core/onvif_action.def"
#undef ONVIF_OP
};

namespace {

constexpr ONVIF_OP_INFO kOps[ONVIF_ACTION_COUNT] = {
#define ONVIF_OP(num, SVC, svc, Name, action, req, reply, body, reset)                             \
    {e##SVC##_##Name, ONVIF_SVC_##svc, #Name, #Name "Response", req, reply},
#include "onvif/core/onvif_action.def"
#undef ONVIF_OP
};

constexpr ONVIF_SVC_INFO kServices[ONVIF_SVC_COUNT] = {
#define ONVIF_SVC(svc, SVC, body_prefix, caps, name) {#svc, body_prefix, name},
#include "onvif/core/ops/onvif_services.def"
#undef ONVIF_SVC
};

// Row index by number, made once from the table (rows are found by value).
constexpr std::array<int16_t, ONVIF_ACTION_COUNT + 1> make_index()
{
    // The extra slot lets a number be its own subscript; slot 0 belongs to eActionNull.
    std::array<int16_t, ONVIF_ACTION_COUNT + 1> index{};
    // Row 0 is a real row, so a missing one has to be marked with -1.
    for (auto& i : index)
        i = -1;
    for (int row = 0; row < ONVIF_ACTION_COUNT; row++)
        index[kOps[row].action] = int16_t(row);
    return index;
}

constexpr std::array<int16_t, ONVIF_ACTION_COUNT + 1> kIndex = make_index();

// Every number 1..408 has exactly one row.
constexpr bool table_complete()
{
    for (int n = 1; n <= ONVIF_ACTION_COUNT; n++)
        if (kIndex[n] < 0)
            return false;
    return true;
}
// This also rules out duplicates: with 408 rows, a number held twice would leave another without a
// row.
static_assert(table_complete(), "the operation table must hold every number from 1 to 408");

int row_of(eOnvifAction type)
{
    // A negative value wraps to a huge unsigned one, so the upper bound rejects it too.
    uint32_t n = uint32_t(type);
    if (n == 0 || n > uint32_t(ONVIF_ACTION_COUNT))
        return -1;
    return kIndex[n];
}

} // namespace

const ONVIF_ACTION* onvif_find_action_by_type(eOnvifAction type)
{
    int row = row_of(type);
    return row < 0 ? nullptr : &g_onvif_acts[row];
}

const ONVIF_OP_INFO* onvif_op_info(eOnvifAction action)
{
    int row = row_of(action);
    return row < 0 ? nullptr : &kOps[row];
}

const ONVIF_SVC_INFO* onvif_svc_info(int service)
{
    return (service < 0 || service >= ONVIF_SVC_COUNT) ? nullptr : &kServices[service];
}

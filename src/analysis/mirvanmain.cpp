/*
 * Runs one ECG analysis per call on a fresh pipeline object and turns its outcome, exceptions
 * included, into a pair of code and text. The final run state supplies the pair when nothing is
 * thrown; otherwise a handler replaces it with the memory code and a fixed message.
 */
#include "analysis/mirvanmain.h"

#include "analysis/mirvan.h"

#include <memory>
#include <new>
#include <stdexcept>

namespace mirvan {

namespace {

// Assigning may itself allocate and throw, which would end the program inside a noexcept caller;
// the text is then left empty and the code alone tells of the failure.
void set_text(std::string& text, const char* message) noexcept
{
    try {
        text = message;
    } catch (...) {
        text.clear();
    }
}

} // namespace

std::pair<int, std::string> measure_and_analyze(MirvanResult& result, int sampling_rate, int gain,
                                                unsigned char leads_number, int samples_number,
                                                const int* const* leads) noexcept
{
    int code = static_cast<int>(StateCode::MEMORY_ERROR);
    std::string text;
    std::unique_ptr<Mirvan> mirvan;
    try {
        mirvan = std::make_unique<Mirvan>();
    } catch (...) {
        set_text(text, "mirvan::measure_and_analyze: failed to allocate memory for the analysis");
        return { code, std::move(text) };
    }
    try {
        mirvan->start(result, sampling_rate, gain, leads_number, samples_number, leads);
        const ProgramState state = mirvan->get_state();
        code = static_cast<int>(state.get_code());
        text = state.get_text();
    } catch (const std::bad_alloc&) {
        code = static_cast<int>(StateCode::MEMORY_ERROR);
        set_text(text, "mirvan::measure_and_analyze: failed to allocate memory for the result");
    } catch (const std::length_error&) {
        // std::length_error does not derive from std::bad_alloc, so a vector asked to grow past
        // its maximum size needs a handler of its own.
        code = static_cast<int>(StateCode::MEMORY_ERROR);
        set_text(text, "mirvan::measure_and_analyze: failed to allocate memory for the result");
    } catch (...) {
        code = static_cast<int>(StateCode::MEMORY_ERROR);
        set_text(text, "mirvan::measure_and_analyze: unexpected failure");
    }
    return { code, std::move(text) };
}

int version() noexcept
{
    return 66561;
}

} // namespace mirvan

#include "lapmgr/loader/run_program.h"

#include <array>
#include <optional>
#include <string>

#include "lapmgr/dos/dos_services.h"
#include "lapmgr/dos/psp.h"
#include "lapmgr/loader/command_tail.h"
#include "lapmgr/loader/environment_block.h"
#include "lapmgr/loader/program_search.h"
#include "lapmgr/memory_text.h"

namespace lapmgr {

namespace {

// The length byte, the text and the carriage return.
constexpr auto tail_buffer_size = static_cast<std::uint16_t>(1 + command_tail_text_limit + 1);
constexpr std::uint16_t fcb_size = 37;

// Load and execute's parameter block: the environment's segment, then far pointers (offset word,
// then segment word) to the command tail and the two FCBs.
constexpr std::uint16_t block_environment = 0x00;
constexpr std::uint16_t block_tail = 0x02;
constexpr std::uint16_t block_fcb1 = 0x06;
constexpr std::uint16_t block_fcb2 = 0x0A;
constexpr std::uint16_t parameter_block_size = 0x0E;

// Near heap offsets of the launcher's buffers; 0 while not allocated.
struct launch_buffers {
    std::uint16_t dta = 0, path = 0, directory = 0;
    std::uint16_t tail = 0, environment = 0, parameter_block = 0, fcb1 = 0, fcb2 = 0;

    auto all() { return std::array{&dta, &path, &directory, &tail, &environment, &parameter_block, &fcb1, &fcb2}; }
};

bool allocate(platform& p, std::uint16_t& buffer, std::size_t bytes) {
    buffer = near_alloc(p, static_cast<std::uint16_t>(bytes));
    return buffer != 0;
}

void release(platform& p, launch_buffers& buffers) {
    for (std::uint16_t* buffer : buffers.all()) {
        if (*buffer != 0) near_free(p, *buffer);
        *buffer = 0;
    }
}

void write_command_tail(platform& p, std::uint16_t segment, std::uint16_t tail, const std::string& text) {
    poke_byte(p, segment, tail, static_cast<std::uint8_t>(text.size()));
    write_text(p, segment, static_cast<std::uint16_t>(tail + 1), text);
    poke_byte(p, segment, static_cast<std::uint16_t>(tail + 1 + text.size()), carriage_return);
}

// DOS takes the environment as a segment: the block starts at the first paragraph boundary
// inside its buffer, which holds 15 spare bytes for this.
std::uint16_t write_environment(platform& p, std::uint16_t segment, std::uint16_t buffer, const std::string& block) {
    const std::uint32_t aligned = (std::uint32_t{buffer} + 15) & ~std::uint32_t{15};
    const auto block_segment = static_cast<std::uint16_t>(segment + aligned / 16);
    write_text(p, block_segment, 0, block);
    return block_segment;
}

// Function 2901h: the first FCB from the tail's text, the second from where the first parse stopped.
void parse_fcbs(run& r, std::uint16_t segment, const launch_buffers& buffers) {
    r.dos_regs.ax = 0x2901;
    r.dos_regs.si = static_cast<std::uint16_t>(buffers.tail + 1);
    r.dos_regs.di = buffers.fcb1;
    r.dos_sregs.ds = segment;
    r.dos_sregs.es = segment;
    dos_call_seg(r);
    r.dos_regs.ax = 0x2901;
    r.dos_regs.di = buffers.fcb2;
    r.dos_sregs.es = segment;
    dos_call_seg(r);
}

void write_parameter_block(platform& p, std::uint16_t segment, const launch_buffers& buffers,
                           std::uint16_t environment_segment) {
    const auto field = [&](std::uint16_t at) { return static_cast<std::uint16_t>(buffers.parameter_block + at); };
    const auto point = [&](std::uint16_t at, std::uint16_t buffer) {
        poke_word(p, segment, field(at), buffer);
        poke_word(p, segment, field(static_cast<std::uint16_t>(at + 2)), segment);
    };
    poke_word(p, segment, field(block_environment), environment_segment);
    point(block_tail, buffers.tail);
    point(block_fcb1, buffers.fcb1);
    point(block_fcb2, buffers.fcb2);
}

// Load and execute with the path left in the path buffer; the return code word, or -1 with
// DOS's error code.
std::int16_t execute(run& r, std::uint16_t segment, const launch_buffers& buffers, std::uint16_t& error) {
    r.dos_regs.ax = 0x4B00;
    r.dos_regs.dx = buffers.path;
    r.dos_regs.bx = buffers.parameter_block;
    r.dos_sregs.ds = segment;
    r.dos_sregs.es = segment;
    dos_call_seg(r);
    if (r.dos_regs.carry) {
        error = r.dos_regs.ax;
        return -1;
    }
    r.dos_regs.ax = 0x4D00;
    return static_cast<std::int16_t>(dos_call(r));
}

std::int16_t launch(run& r, launch_buffers& buffers, const char* program, char** args, std::uint16_t& error) {
    platform& p = r.machine;
    const std::uint16_t segment = own_data_segment(p);
    error = launch_no_memory;
    if (!allocate(p, buffers.dta, dta_size) || !allocate(p, buffers.path, path_buffer_size) ||
        !allocate(p, buffers.directory, directory_buffer_size)) {
        return -1;
    }
    const std::string environment = own_environment_strings(p);
    const search_buffers search{segment, buffers.dta, buffers.path, buffers.directory};
    const std::optional<std::string> full_path =
        find_program(r, search, program, environment_value(environment, "PATH"));
    if (!full_path) {
        error = launch_not_found;
        return -1;
    }

    if (!allocate(p, buffers.tail, tail_buffer_size)) return -1;
    write_command_tail(p, segment, buffers.tail, command_tail_text(args));

    const std::optional<std::string> block = environment_block(environment, *full_path);
    if (!block) {
        error = launch_bad_environment;
        return -1;
    }
    if (!allocate(p, buffers.environment, block->size() + 15)) return -1;
    const std::uint16_t environment_segment = write_environment(p, segment, buffers.environment, *block);

    // The banner and anything else still buffered must come before the program's own output.
    out_flush(p);

    if (!allocate(p, buffers.fcb1, fcb_size) || !allocate(p, buffers.fcb2, fcb_size) ||
        !allocate(p, buffers.parameter_block, parameter_block_size)) {
        return -1;
    }
    parse_fcbs(r, segment, buffers);
    write_parameter_block(p, segment, buffers, environment_segment);
    return execute(r, segment, buffers, error);
}

}  // namespace

std::int16_t run_program(run& r, const char* program, char** args, std::uint16_t& launch_error) {
    launch_error = 0;
    if (program == nullptr) return -1;
    launch_buffers buffers;
    const std::int16_t result = launch(r, buffers, program, args, launch_error);
    release(r.machine, buffers);
    return result;
}

}  // namespace lapmgr

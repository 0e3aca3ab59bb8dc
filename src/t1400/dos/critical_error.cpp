#include "t1400/dos/critical_error.h"

#include <string>
#include <string_view>

#include "t1400/dos/dos_vars.h"
#include "t1400/dos/errors.h"
#include "t1400/dos/extended_error.h"
#include "t1400/dos/process.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr std::uint8_t write_bit = 0x01;
constexpr std::uint8_t fail_allowed = 0x08;
constexpr std::uint8_t retry_allowed = 0x10;
constexpr std::uint8_t ignore_allowed = 0x20;
constexpr std::uint8_t not_a_disk = 0x80;
constexpr std::uint16_t character_device_attribute = 0x8000;
constexpr std::uint16_t end_of_input_key = 0x0000;
constexpr std::uint8_t fail_answer = 3;

// INT 24h's AH: what failed and which answers DOS takes. Ignoring a failed access to DOS's own
// areas of the disk would leave them inconsistent, so only the data area may be ignored.
std::uint8_t error_type(const disk_error& error) {
    auto type = static_cast<std::uint8_t>(fail_allowed | retry_allowed | (static_cast<unsigned>(error.area) << 1));
    if (error.writing) type |= write_bit;
    if (error.area == disk_area::data) type |= ignore_allowed;
    return type;
}

critical_action allowed_action(std::uint8_t answer, std::uint8_t type) {
    switch (answer) {
        case 0:
            return (type & ignore_allowed) ? critical_action::ignore : critical_action::fail;
        case 1:
            return (type & retry_allowed) ? critical_action::retry : critical_action::fail;
        case 2:
            return critical_action::abort;
        default:
            return critical_action::fail;
    }
}

void push_word(machine& m, cpu_regs& r, std::uint16_t value) {
    r.sp = static_cast<std::uint16_t>(r.sp - 2);
    m.mem.write16(r.ss, r.sp, value);
}

// What the handler gets in AH, AL, DI and BP:SI.
struct handler_input {
    std::uint8_t type = 0;
    std::uint8_t drive = 0;
    std::uint8_t code = 0;
    offset_t header = layout::dos_disk_device;
};

// Below the INT 21h frame the handler finds the registers of the call, AX nearest; host code
// that gave no stack of its own gets none of that.
cpu_regs handler_registers(machine& m, const cpu_regs& call, const handler_input& input) {
    cpu_regs r = call;
    if (r.ss != 0 || r.sp != 0)
        for (const std::uint16_t value :
             {call.es, call.ds, call.bp, call.di, call.si, call.dx, call.cx, call.bx, call.ax})
            push_word(m, r, value);
    r.set_ah(input.type);
    r.set_al(input.drive);
    r.di = input.code;
    r.bp = layout::dos_data_segment;
    r.si = input.header;
    return r;
}

std::uint8_t ask_handler(machine& m, const cpu_regs& call, const handler_input& input) {
    const std::uint8_t calls_in_dos = in_dos(m);
    set_critical_error_flag(m, 1);
    if (calls_in_dos > 0) set_in_dos(m, static_cast<std::uint8_t>(calls_in_dos - 1));
    cpu_regs r = handler_registers(m, call, input);
    const bool answered = raise_interrupt(m, 0x24, r);
    set_in_dos(m, calls_in_dos);
    set_critical_error_flag(m, 0);
    // A handler the machine stopped gave no answer; its AL, the drive, could read as Retry and
    // ask it again for ever, each time stopped at once.
    return answered ? r.al() : fail_answer;
}

// The answer taken, kept for 59h, and the program ended after Abort.
critical_action settle_answer(machine& m, std::uint8_t answer, std::uint8_t type) {
    const critical_action action = allowed_action(answer, type);
    if (action == critical_action::fail || action == critical_action::abort)
        record_extended_error(m, dos_error::fail_on_critical_error);
    if (action == critical_action::abort) terminate_process(m, current_psp(m), exit_type::critical_error, 0);
    return action;
}

constexpr std::string_view device_error_texts[] = {
    "Write protect", "Bad unit",         "Not ready", "Bad command", "Data",       "Bad call format", "Seek",
    "Non-DOS disk",  "Sector not found", "No paper",  "Write fault", "Read fault", "General failure",
};

void console_text(machine& m, std::string_view text) {
    console_write(m, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// "drive A", or for a character device (its header's attribute bit 15) "device PRN".
std::string failed_place(const machine& m, const cpu_regs& regs) {
    const bool device = (regs.ah() & not_a_disk) &&
                        (m.mem.read16(regs.bp, static_cast<offset_t>(regs.si + 4)) & character_device_attribute);
    if (!device) return std::string("drive ") + static_cast<char>('A' + regs.al());
    std::string name = "device ";
    for (offset_t i = 0; i < 8; ++i)
        name += static_cast<char>(m.mem.read8(regs.bp, static_cast<offset_t>(regs.si + 10 + i)));
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

std::uint16_t read_key(machine& m) {
    cpu_regs r;
    r.ax = 0x0000;
    raise_interrupt(m, 0x16, r);
    return r.ax;
}

}  // namespace

critical_action raise_critical_error(machine& m, const cpu_regs& call, const disk_error& error) {
    record_extended_error(m, static_cast<std::uint16_t>(dos_error::write_protected + error.code));
    m.mem.write8(layout::dos_data_segment, layout::dos_critical_error_drive, error.drive);
    const std::uint8_t type = error_type(error);
    const std::uint8_t answer = ask_handler(m, call, {type, error.drive, error.code, layout::dos_disk_device});
    m.mem.write8(layout::dos_data_segment, layout::dos_critical_error_drive, 0xFF);
    return settle_answer(m, answer, type);
}

critical_action raise_device_error(machine& m, const cpu_regs& call, const device_failure& failure) {
    record_extended_error(m, static_cast<std::uint16_t>(dos_error::write_protected + failure.code));
    auto type = static_cast<std::uint8_t>(not_a_disk | ignore_allowed | retry_allowed | fail_allowed);
    if (failure.writing) type |= write_bit;
    return settle_answer(m, ask_handler(m, call, {type, 0, failure.code, failure.header}), type);
}

std::uint16_t failed_call_error(const cpu_regs& call) {
    const bool dos_2_handle_function = call.ah() >= 0x38 && call.ah() < 0x59;
    return dos_2_handle_function ? dos_error::access_denied : dos_error::fail_on_critical_error;
}

// "Not ready error reading drive B", then the question until one of its letters is typed: the
// answers DOS allows (AH), Ignore and Fail only when they are. When the input has ended nobody can
// answer: the program is aborted.
void shell_critical_error_handler(machine& m, cpu_regs& regs) {
    const std::uint8_t code = regs.di & 0xFF;
    const std::string_view what = code < std::size(device_error_texts) ? device_error_texts[code] : "General failure";
    const std::uint8_t allowed = regs.ah();
    console_text(m, "\r\n");
    console_text(m, what);
    console_text(m, (allowed & write_bit) ? " error writing " : " error reading ");
    console_text(m, failed_place(m, regs));
    console_text(m, "\r\n");
    const struct {
        char key;
        std::string_view text;
        bool shown;
        critical_action action;
    } answers[] = {
        {'a', "Abort", true, critical_action::abort},
        {'r', ", Retry", (allowed & retry_allowed) != 0, critical_action::retry},
        {'i', ", Ignore", (allowed & ignore_allowed) != 0, critical_action::ignore},
        {'f', ", Fail", (allowed & fail_allowed) != 0, critical_action::fail},
    };
    for (;;) {
        for (const auto& answer : answers)
            if (answer.shown) console_text(m, answer.text);
        console_text(m, "? ");
        const std::uint16_t key = read_key(m);
        if (key == end_of_input_key) {
            regs.set_al(static_cast<std::uint8_t>(critical_action::abort));
            console_text(m, "\r\n");
            return;
        }
        const auto typed = static_cast<char>(key & 0xFF);
        if (typed >= ' ') console_text(m, std::string_view(&typed, 1));
        console_text(m, "\r\n");
        for (const auto& answer : answers)
            if (answer.shown && (typed | 0x20) == answer.key)
                return regs.set_al(static_cast<std::uint8_t>(answer.action));
    }
}

}  // namespace t1400

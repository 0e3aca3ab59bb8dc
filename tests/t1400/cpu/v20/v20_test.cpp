// The V20 core alone on a flat 1 MiB: what the 8086's per-instruction suite does not cover (the
// 80186's additions, the V20's own instructions and its departures from the 8086, the wraps,
// the single-step trap, repeated string instructions stopped and resumed, the stops).
#include "t1400/cpu/v20/v20.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace v20 = t1400::v20;

constexpr std::uint16_t code_segment = 0x1000;
constexpr std::uint16_t code_offset = 0x0100;
constexpr std::uint16_t handler_segment = 0x2000;  // every vector's handler: an IRET at 2000:0000

using reg = std::uint16_t v20::registers::*;
using reg_values = std::vector<std::pair<reg, std::uint16_t>>;
using bytes_at = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;  // linear address, bytes

std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) { return (segment * 16u + offset) & 0xFFFFF; }

struct flat_machine {
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(0x100000);
    std::vector<std::uint8_t> traps = std::vector<std::uint8_t>(4096);
    std::vector<std::pair<std::uint16_t, std::uint8_t>> port_writes;
    unsigned raise_irq_at_write = 0;  // nonzero: the port write of that number raises an IRQ
    v20::bus bus{};
    v20::core core;

    flat_machine() {
        bus.ram = ram.data();
        bus.plain_write_first = 0;
        bus.plain_write_end = 0x100000;
        bus.context = this;
        bus.write = [](void*, std::uint32_t, std::uint8_t) {};
        bus.port_in = [](void*, std::uint16_t port) { return static_cast<std::uint8_t>(port + 0x40); };
        bus.port_out = [](void* context, std::uint16_t port, std::uint8_t value) {
            auto& m = *static_cast<flat_machine*>(context);
            m.port_writes.emplace_back(port, value);
            if (m.port_writes.size() == m.raise_irq_at_write) m.core.irq_pending = true;
        };
        bus.trap_pages = traps.data();
        for (unsigned vector = 0; vector < 256; ++vector) {
            ram[vector * 4 + 2] = handler_segment & 0xFF;
            ram[vector * 4 + 3] = handler_segment >> 8;
        }
        ram[linear(handler_segment, 0)] = 0xCF;
        core.regs.cs = code_segment;
        core.regs.ip = code_offset;
        core.regs.ds = core.regs.es = core.regs.ss = 0x3000;
        core.regs.sp = 0x0100;
        core.regs.flags = 0xF002;
    }
    void load(const std::vector<std::uint8_t>& code) {
        for (std::size_t i = 0; i < code.size(); ++i) ram[linear(code_segment, code_offset) + i] = code[i];
    }
    void put(std::uint32_t address, const std::vector<std::uint8_t>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) ram[(address + i) & 0xFFFFF] = values[i];
    }
    std::vector<std::uint8_t> at(std::uint32_t address, std::size_t n) const {
        std::vector<std::uint8_t> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(ram[(address + i) & 0xFFFFF]);
        return v;
    }
    std::uint16_t word_at(std::uint16_t segment, std::uint16_t offset) const {
        return static_cast<std::uint16_t>(ram[linear(segment, offset)] | (ram[linear(segment, offset + 1)] << 8));
    }
    v20::stop run(std::uint64_t budget, std::uint64_t& executed) { return v20::run(core, bus, budget, executed); }
};

constexpr std::uint32_t data = 0x30000;  // DS = ES = SS = 3000h

struct instruction_case {
    std::string name;
    std::vector<std::uint8_t> code;  // one instruction
    reg_values given;
    bytes_at memory;
    reg_values expected;  // IP is expected past the instruction unless listed
    bytes_at expected_memory;
};

void PrintTo(const instruction_case& c, std::ostream* os) { *os << c.name; }

const v20::registers r{};
constexpr reg ax = &v20::registers::ax, bx = &v20::registers::bx, cx = &v20::registers::cx, dx = &v20::registers::dx,
              sp = &v20::registers::sp, bp = &v20::registers::bp, si = &v20::registers::si, di = &v20::registers::di,
              ds = &v20::registers::ds, cs = &v20::registers::cs, ip = &v20::registers::ip,
              flags = &v20::registers::flags;
constexpr std::uint16_t cf = 0x0001, zf = 0x0040, of = 0x0800, tf = 0x0100;

const std::vector<instruction_case> instruction_cases = {
    {"PUSHA pushes SP as it found it",
     {0x60},
     {{ax, 1}, {cx, 2}, {dx, 3}, {bx, 4}, {bp, 6}, {si, 7}, {di, 8}},
     {},
     {{sp, 0xF0}},
     {{data + 0xF0, {8, 0, 7, 0, 6, 0, 0x00, 0x01, 4, 0, 3, 0, 2, 0, 1, 0}}}},
    {"POPA leaves SP to the stack's end",
     {0x61},
     {{sp, 0xF0}},
     {{data + 0xF0, {8, 0, 7, 0, 6, 0, 0x55, 0x55, 4, 0, 3, 0, 2, 0, 1, 0}}},
     {{sp, 0x100}, {ax, 1}, {cx, 2}, {dx, 3}, {bx, 4}, {bp, 6}, {si, 7}, {di, 8}},
     {}},
    {"PUSH imm8 sign-extends", {0x6A, 0x80}, {}, {}, {{sp, 0xFE}}, {{data + 0xFE, {0x80, 0xFF}}}},
    {"PUSH imm16", {0x68, 0x34, 0x12}, {}, {}, {{sp, 0xFE}}, {{data + 0xFE, {0x34, 0x12}}}},
    {"IMUL r16, rm16, imm8 in range", {0x6B, 0xC3, 0xFD}, {{bx, 0x100}}, {}, {{ax, 0xFD00}, {flags, 0xF002}}, {}},
    {"IMUL r16, rm16, imm16 overflowing",
     {0x69, 0xC3, 0x00, 0x01},
     {{bx, 0x100}},
     {},
     {{ax, 0}, {flags, 0xF002 | cf | of}},
     {}},
    {"SHL by imm8 (OF as of the last step)",
     {0xC1, 0xE0, 0x04},
     {{ax, 0x1234}},
     {},
     {{ax, 0x2340}, {flags, 0xF002 | cf | of}},
     {}},
    {"SHL by imm8 uses the whole count, as the 8086 does with CL",
     {0xC0, 0xE0, 0x21},
     {{ax, 0x00FF}},
     {},
     {{ax, 0}, {flags, 0xF046}},
     {}},
    {"ENTER without nesting",
     {0xC8, 0x06, 0x00, 0x00},
     {{bp, 0x1111}},
     {},
     {{bp, 0xFE}, {sp, 0xF8}},
     {{data + 0xFE, {0x11, 0x11}}}},
    {"ENTER at level 2 copies the outer frame pointer",
     {0xC8, 0x04, 0x00, 0x02},
     {{bp, 0x200}},
     {{data + 0x1FE, {0xAA, 0xBB}}},
     {{bp, 0xFE}, {sp, 0xF6}},
     {{data + 0xFA, {0xFE, 0x00, 0xAA, 0xBB, 0x00, 0x02}}}},
    {"LEAVE", {0xC9}, {{bp, 0xF0}}, {{data + 0xF0, {0x34, 0x12}}}, {{sp, 0xF2}, {bp, 0x1234}}, {}},
    {"BOUND in range goes on", {0x62, 0x06, 0x00, 0x02}, {{ax, 0x15}}, {{data + 0x200, {0x10, 0, 0x20, 0}}}, {}, {}},
    {"BOUND compares signed",
     {0x62, 0x06, 0x00, 0x02},
     {{ax, 0xFFFE}},
     {{data + 0x200, {0xFB, 0xFF, 0x05, 0x00}}},
     {},
     {}},
    {"BOUND out of range raises INT 5 returning past it",
     {0x62, 0x06, 0x00, 0x02},
     {{ax, 0x21}},
     {{data + 0x200, {0x10, 0, 0x20, 0}}},
     {{cs, handler_segment}, {ip, 0}, {sp, 0xFA}},
     {{data + 0xFA, {0x04, 0x01, 0x00, 0x10, 0x02, 0xF0}}}},
    {"AAM uses base 10 whatever its byte (no divide error for 0)",
     {0xD4, 0x00},
     {{ax, 0x002A}},
     {},
     {{ax, 0x0402}},
     {}},
    {"AAM 16 is AAM 10", {0xD4, 0x10}, {{ax, 0x002A}}, {}, {{ax, 0x0402}}, {}},
    {"AAD uses base 10 whatever its byte", {0xD5, 0x10}, {{ax, 0x0101}}, {}, {{ax, 0x000B}}, {}},
    {"DIV by 0 raises INT 0 returning past the DIV",
     {0xF6, 0xF3},
     {{ax, 0x1234}},
     {},
     {{cs, handler_segment}, {ip, 0}, {sp, 0xFA}},
     {{data + 0xFA, {0x02, 0x01, 0x00, 0x10}}}},
    {"PUSH SP pushes the decremented SP", {0x54}, {}, {}, {{sp, 0xFE}}, {{data + 0xFE, {0xFE, 0x00}}}},
    {"PUSHF pushes bits 12-15 set",
     {0x9C},
     {{flags, 0x0002}},
     {},
     {{flags, 0xF002}, {sp, 0xFE}},
     {{data + 0xFE, {0x02, 0xF0}}}},
    {"POPF keeps bits 12-15 set", {0x9D}, {}, {{data + 0x100, {0xD5, 0x0C}}}, {{flags, 0xFCD7}, {sp, 0x102}}, {}},
    {"a word at offset FFFFh takes its high byte from offset 0",
     {0x8B, 0x06, 0xFF, 0xFF},
     {},
     {{data + 0xFFFF, {0x34}}, {data, {0x12}}},
     {{ax, 0x1234}},
     {}},
    {"a word written at offset FFFFh puts its high byte at offset 0",
     {0x89, 0x06, 0xFF, 0xFF},
     {{ax, 0xABCD}},
     {},
     {},
     {{data + 0xFFFF, {0xCD}}, {data, {0xAB}}, {data + 0x10000, {0x00}}}},
    {"addresses past FFFFFh wrap to 0", {0xA0, 0x10, 0x00}, {{ds, 0xFFFF}}, {{0, {0x77}}}, {{ax, 0x0077}}, {}},
    {"coprocessor escape: FNINIT does nothing", {0xDB, 0xE3}, {}, {}, {}, {}},
    {"coprocessor escape: FNSTSW to memory writes nothing",
     {0xDD, 0x3E, 0x00, 0x03},
     {},
     {{data + 0x300, {0x5A, 0x5A}}},
     {},
     {{data + 0x300, {0x5A, 0x5A}}}},
    {"WAIT goes on with no coprocessor", {0x9B}, {}, {}, {}, {}},
    {"66h is a coprocessor escape with a ModRM operand",
     {0x66, 0x06, 0x34, 0x12},
     {{ax, 0x1111}},
     {},
     {{ax, 0x1111}},
     {}},
    {"67h is one too", {0x67, 0xC0}, {}, {}, {}, {}},
    {"TEST1 r8, imm: ZF when the bit is clear",
     {0x0F, 0x18, 0xC0, 0x03},
     {{ax, 0x0000}, {flags, 0xF003}},
     {},
     {{flags, 0xF042}},
     {}},
    {"TEST1 r8, imm: no ZF when the bit is set",
     {0x0F, 0x18, 0xC0, 0x03},
     {{ax, 0x0008}, {flags, 0xF042}},
     {},
     {{flags, 0xF002}},
     {}},
    {"SET1 m16, CL uses CL's low four bits",
     {0x0F, 0x15, 0x06, 0x00, 0x03},
     {{cx, 0x0013}},
     {},
     {},
     {{data + 0x300, {0x08, 0x00}}}},
    {"CLR1 r8, imm", {0x0F, 0x1A, 0xC3, 0x07}, {{bx, 0x00FF}}, {}, {{bx, 0x007F}}, {}},
    {"NOT1 r16, imm", {0x0F, 0x1F, 0xC2, 0x0F}, {{dx, 0x0001}}, {}, {{dx, 0x8001}}, {}},
    {"ROL4 m8",
     {0x0F, 0x28, 0x06, 0x00, 0x03},
     {{ax, 0x00A3}},
     {{data + 0x300, {0x12}}},
     {{ax, 0x00A1}},
     {{data + 0x300, {0x23}}}},
    {"ROR4 r8", {0x0F, 0x2A, 0xC3}, {{ax, 0x00A3}, {bx, 0x0012}}, {}, {{ax, 0x00A2}, {bx, 0x0031}}, {}},
    {"ADD4S adds CL digits at DS:SI to ES:DI",
     {0x0F, 0x20},
     {{cx, 4}, {si, 0x400}, {di, 0x500}},
     {{data + 0x400, {0x99, 0x12}}, {data + 0x500, {0x01, 0x00}}},
     {{flags, 0xF002}},
     {{data + 0x500, {0x00, 0x13}}}},
    {"SUB4S borrows through the digits",
     {0x0F, 0x22},
     {{cx, 4}, {si, 0x400}, {di, 0x500}},
     {{data + 0x400, {0x99, 0x12}}, {data + 0x500, {0x00, 0x13}}},
     {{flags, 0xF002}},
     {{data + 0x500, {0x01, 0x00}}}},
    {"CMP4S keeps the destination, CF when it is the smaller",
     {0x0F, 0x26},
     {{cx, 4}, {si, 0x400}, {di, 0x500}},
     {{data + 0x400, {0x00, 0x13}}, {data + 0x500, {0x99, 0x12}}},
     {{flags, 0xF003}},
     {{data + 0x500, {0x99, 0x12}}}},
    {"INS puts AX's low bits at a bit offset of ES:DI",
     {0x0F, 0x31, 0xD1},
     {{ax, 0xFFFF}, {cx, 4}, {dx, 3}, {di, 0x600}},
     {},
     {{cx, 8}},
     {{data + 0x600, {0xF0, 0x00}}}},
    {"EXT takes a field across a word into AX and moves SI on",
     {0x0F, 0x3B, 0xC1, 0x07},
     {{cx, 12}, {si, 0x600}},
     {{data + 0x600, {0x00, 0xA0, 0x0B, 0x00}}},
     {{ax, 0x00BA}, {cx, 4}, {si, 0x602}},
     {}},
    {"REPC CMPSB repeats while CF",
     {0x65, 0xA6},
     {{cx, 5}, {si, 0x400}, {di, 0x500}},
     {{data + 0x400, {0, 0, 5, 0, 0}}, {data + 0x500, {1, 1, 1, 1, 1}}},
     {{cx, 2}, {si, 0x403}, {di, 0x503}, {flags, 0xF002}},
     {}},
    {"REPNC SCASB repeats while no CF",
     {0x64, 0xAE},
     {{ax, 0x0005}, {cx, 5}, {di, 0x500}},
     {{data + 0x500, {1, 2, 9, 1, 1}}},
     {{cx, 2}, {di, 0x503}, {flags, 0xF097}},
     {}},
    {"INSB reads the port at DX", {0x6C}, {{dx, 0x10}, {di, 0x500}}, {}, {{di, 0x501}}, {{data + 0x500, {0x50}}}},
    {"XLAT with a segment override",
     {0x26, 0xD7},
     {{ax, 0x0002}, {bx, 0x700}},
     {{data + 0x702, {0x99}}},
     {{ax, 0x0099}},
     {}},
};

class instruction : public testing::TestWithParam<instruction_case> {};

TEST_P(instruction, does_what_the_v20_does) {
    const instruction_case& t = GetParam();
    flat_machine m;
    m.load(t.code);
    for (const auto& [field, value] : t.given) m.core.regs.*field = value;
    for (const auto& [address, values] : t.memory) m.put(address, values);
    v20::registers want = m.core.regs;
    want.ip = static_cast<std::uint16_t>(code_offset + t.code.size());
    for (const auto& [field, value] : t.expected) want.*field = value;

    // A repeated string instruction takes a budget's instruction an iteration and starts over
    // at its prefix while it is not done.
    for (unsigned round = 0; round < 100; ++round) {
        std::uint64_t executed = 0;
        ASSERT_EQ(m.run(1, executed), v20::stop::budget);
        ASSERT_EQ(executed, 1u);
        if (m.core.regs.cs != code_segment || m.core.regs.ip != code_offset) break;
    }
    const v20::registers& got = m.core.regs;
    for (reg field : {ax, bx, cx, dx, sp, bp, si, di, ds, cs, ip, flags}) {
        EXPECT_EQ(got.*field, want.*field) << "register at offset " << &(r.*field) - &r.ax;
    }
    for (const auto& [address, values] : t.expected_memory) {
        EXPECT_EQ(m.at(address, values.size()), values) << "memory at " << std::hex << address;
    }
}

INSTANTIATE_TEST_SUITE_P(v20, instruction, testing::ValuesIn(instruction_cases));

struct invalid_case {
    std::string name;
    std::vector<std::uint8_t> code;
};
void PrintTo(const invalid_case& c, std::ostream* os) { *os << c.name; }

class undefined_opcode : public testing::TestWithParam<invalid_case> {};

TEST_P(undefined_opcode, stops_with_ip_at_its_first_prefix) {
    flat_machine m;
    m.load(GetParam().code);
    const v20::registers before = m.core.regs;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(10, executed), v20::stop::invalid_opcode);
    EXPECT_EQ(executed, 0u);
    EXPECT_EQ(m.core.regs.cs, before.cs);
    EXPECT_EQ(m.core.regs.ip, before.ip);
    EXPECT_EQ(m.core.regs.sp, before.sp);
}

INSTANTIATE_TEST_SUITE_P(v20, undefined_opcode,
                         testing::ValuesIn(std::vector<invalid_case>{
                             {"63h", {0x63, 0xC0}},
                             {"SALC D6h, which the V20 lacks", {0xD6}},
                             {"BRKEM, the 8080 mode left out", {0x0F, 0xFF, 0x10}},
                             {"a 286's 0Fh 01h (SMSW)", {0x0F, 0x01, 0xE0}},
                             {"behind a segment override and REP", {0x26, 0xF3, 0x0F, 0x01, 0xE0}},
                             {"FEh with reg field 2", {0xFE, 0xD0}},
                             {"LES with a register operand", {0xC4, 0xC0}},
                             {"SETMO D0h /6", {0xD0, 0xF0}},
                         }));

TEST(v20, the_instruction_after_an_undefined_one_is_not_reached) {
    flat_machine m;
    m.load({0x40, 0x40, 0x63, 0xC0, 0x40});
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(10, executed), v20::stop::invalid_opcode);
    EXPECT_EQ(executed, 2u);
    EXPECT_EQ(m.core.regs.ax, 2);
    EXPECT_EQ(m.core.regs.ip, code_offset + 2);
}

TEST(v20, a_prefix_holds_for_its_instruction_only) {
    flat_machine m;
    m.load({0x26, 0xF3, 0xAC, 0xA0, 0x00, 0x00, 0xAC});  // es: rep lodsb; mov al, [0]; lodsb
    m.core.regs.es = 0x5000;
    m.core.regs.cx = 1;
    m.put(linear(0x5000, 0), {0x11, 0x12});
    m.put(data, {0x21, 0x22});
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(1, executed), v20::stop::budget);
    EXPECT_EQ(m.core.regs.ax & 0xFF, 0x11);
    EXPECT_EQ(m.run(1, executed), v20::stop::budget);
    EXPECT_EQ(m.core.regs.ax & 0xFF, 0x21);  // DS again
    m.core.regs.cx = 5;
    EXPECT_EQ(m.run(1, executed), v20::stop::budget);
    EXPECT_EQ(m.core.regs.ax & 0xFF, 0x22);  // no repeat: one LODSB, CX untouched
    EXPECT_EQ(m.core.regs.cx, 5);
    EXPECT_EQ(m.core.regs.ip, code_offset + 7);
}

// The flags of a result are worked out when read: a sequence shows each reader the flags of the
// right instruction.
TEST(v20, flags_carry_from_instruction_to_instruction) {
    flat_machine m;
    // add al, bl; inc cx; pushf; adc dx, 0; jc +2; dec bx; jz +1; inc ax; pushf; hlt
    m.load({0x00, 0xD8, 0x41, 0x9C, 0x83, 0xD2, 0x00, 0x72, 0x02, 0x4B, 0x74, 0x01, 0x40, 0x9C, 0xF4});
    m.core.regs.ax = 0x00FF, m.core.regs.bx = 0x0001, m.core.regs.cx = 0x7FFF, m.core.regs.dx = 5;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(100, executed), v20::stop::halted);
    EXPECT_EQ(executed, 9u);
    EXPECT_EQ(m.core.regs.ax, 0x0000);
    EXPECT_EQ(m.core.regs.cx, 0x8000);
    EXPECT_EQ(m.core.regs.dx, 6);  // ADD's carry, kept through INC
    EXPECT_EQ(m.core.regs.bx, 0);
    EXPECT_EQ(m.word_at(0x3000, 0xFE), 0xF897);  // INC: OF SF AF PF, and ADD's CF
    EXPECT_EQ(m.word_at(0x3000, 0xFC), 0xF046);  // DEC: ZF PF, and ADC's CF (clear)
    EXPECT_EQ(m.core.regs.flags, 0xF046);
}

TEST(v20, the_trap_flag_raises_int_1_after_each_instruction) {
    flat_machine m;
    m.load({0x40, 0x40});  // inc ax; inc ax
    m.core.regs.flags = 0xF002 | tf;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(1, executed), v20::stop::budget);
    EXPECT_EQ(m.core.regs.ax, 1);
    EXPECT_EQ(m.core.regs.cs, handler_segment);
    EXPECT_EQ(m.core.regs.ip, 0);
    EXPECT_EQ(m.core.regs.flags & tf, 0);
    EXPECT_EQ(m.word_at(0x3000, 0xFA), code_offset + 1);  // returns to the next instruction
    EXPECT_EQ(m.word_at(0x3000, 0xFE), 0xF002 | tf);      // with TF set again by the IRET
    // The handler's IRET, then the second INC and its trap.
    EXPECT_EQ(m.run(2, executed), v20::stop::budget);
    EXPECT_EQ(m.core.regs.ax, 2);
    EXPECT_EQ(m.core.regs.cs, handler_segment);
    EXPECT_EQ(m.word_at(0x3000, 0xFA), code_offset + 2);
}

TEST(v20, the_single_step_trap_ends_a_hlt) {
    flat_machine m;
    m.load({0xF4});
    m.core.regs.flags = 0xF002 | tf;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(1, executed), v20::stop::budget);  // not halted: the CPU goes on in the handler
    EXPECT_EQ(m.core.regs.cs, handler_segment);
    EXPECT_EQ(m.word_at(0x3000, 0xFA), code_offset + 1);
}

TEST(v20, popf_setting_tf_traps_after_the_next_instruction) {
    flat_machine m;
    m.load({0x9D, 0x40});  // popf; inc ax
    m.put(data + 0x100, {0x02, 0xF1});
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(1, executed), v20::stop::budget);
    EXPECT_EQ(m.core.regs.cs, code_segment);
    EXPECT_EQ(m.run(1, executed), v20::stop::budget);
    EXPECT_EQ(m.core.regs.ax, 1);
    EXPECT_EQ(m.core.regs.cs, handler_segment);
    EXPECT_EQ(m.word_at(0x3000, 0xFC), code_offset + 2);
}

TEST(v20, mov_ss_holds_off_the_trap_and_irqs_for_one_instruction) {
    flat_machine m;
    m.load({0x8E, 0xD0, 0x40, 0x40});  // mov ss, ax; inc ax; inc ax
    m.core.regs.ax = 0x3000;
    m.core.regs.flags = 0xF202 | tf;  // IF and TF
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(1, executed), v20::stop::budget);
    EXPECT_TRUE(m.core.interrupts_inhibited);
    EXPECT_EQ(m.core.regs.cs, code_segment);  // no trap between MOV SS and the INC
    m.core.irq_pending = true;
    EXPECT_EQ(m.run(10, executed), v20::stop::interrupt_flag);  // the trap after the INC clears IF
    EXPECT_EQ(executed, 1u);
    EXPECT_EQ(m.core.regs.ax, 0x3001);
    EXPECT_EQ(m.core.regs.cs, handler_segment);
    EXPECT_FALSE(m.core.interrupts_inhibited);
}

TEST(v20, an_irq_waits_out_the_instruction_after_pop_ss) {
    flat_machine m;
    m.load({0x17, 0x40, 0x40});  // pop ss; inc ax; inc ax
    m.put(data + 0x100, {0x00, 0x30});
    m.core.regs.flags = 0xF202;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(1, executed), v20::stop::budget);
    m.core.irq_pending = true;
    EXPECT_EQ(m.run(10, executed), v20::stop::interrupt_window);
    EXPECT_EQ(executed, 1u);
    EXPECT_EQ(m.core.regs.ax, 1);
}

TEST(v20, rep_movsb_stops_at_the_budget_at_its_first_prefix_and_resumes) {
    flat_machine m;
    m.load({0x26, 0xF3, 0xA4, 0xF4});  // es: rep movsb; hlt
    m.core.regs.es = 0x3000;
    m.core.regs.ds = 0x4000;  // overridden: the source is ES:SI
    m.core.regs.cx = 10, m.core.regs.si = 0x300, m.core.regs.di = 0x400;
    m.put(data + 0x300, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(4, executed), v20::stop::budget);
    EXPECT_EQ(executed, 4u);
    EXPECT_EQ(m.core.regs.cx, 6);
    EXPECT_EQ(m.core.regs.si, 0x304);
    EXPECT_EQ(m.core.regs.ip, code_offset);
    EXPECT_EQ(m.at(data + 0x400, 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(m.run(100, executed), v20::stop::halted);
    EXPECT_EQ(executed, 7u);  // six iterations and the HLT
    EXPECT_EQ(m.core.regs.cx, 0);
    EXPECT_EQ(m.core.regs.ip, code_offset + 4);
    EXPECT_EQ(m.at(data + 0x400, 10), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(v20, rep_outsb_stops_for_an_irq_between_iterations) {
    flat_machine m;
    m.load({0xF3, 0x6E});  // rep outsb
    m.core.regs.flags = 0xF202;
    m.core.regs.cx = 5, m.core.regs.si = 0x300, m.core.regs.dx = 0x20;
    m.put(data + 0x300, {1, 2, 3, 4, 5});
    m.raise_irq_at_write = 2;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(100, executed), v20::stop::interrupt_window);
    EXPECT_EQ(executed, 2u);
    EXPECT_EQ(m.core.regs.cx, 3);
    EXPECT_EQ(m.core.regs.ip, code_offset);
    v20::interrupt(m.core, m.bus, 8);
    m.core.irq_pending = false;
    EXPECT_EQ(m.word_at(0x3000, 0xFA), code_offset);             // the handler returns to the REP
    EXPECT_EQ(m.run(100, executed), v20::stop::interrupt_flag);  // its IRET sets IF again
    EXPECT_EQ(m.run(100, executed), v20::stop::budget);
    EXPECT_EQ(m.port_writes.size(), 5u);
    EXPECT_EQ(m.port_writes.back(), (std::pair<std::uint16_t, std::uint8_t>{0x20, 5}));
}

TEST(v20, a_trap_page_stops_before_the_instruction_and_a_run_after_the_trap_runs_it) {
    flat_machine m;
    m.load({0x40, 0x40});
    m.traps[linear(code_segment, code_offset) >> 8] = 1;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(10, executed), v20::stop::trap);
    EXPECT_EQ(executed, 0u);
    EXPECT_EQ(m.core.regs.ax, 0);
    EXPECT_EQ(v20::run_after_trap(m.core, m.bus, 10, executed), v20::stop::trap);  // the next one is on the page too
    EXPECT_EQ(executed, 1u);
    EXPECT_EQ(m.core.regs.ax, 1);
}

// The instruction after a trap (a stub's IRET) runs before a pending IRQ, which stops the run
// right after it; a plain run stops for the IRQ before any instruction.
TEST(v20, a_run_after_a_trap_takes_up_a_pending_irq_after_its_first_instruction) {
    flat_machine m;
    m.load({0x40, 0x40, 0x40});
    m.core.regs.flags |= 0x0200;
    m.core.irq_pending = true;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(10, executed), v20::stop::interrupt_window);
    EXPECT_EQ(executed, 0u);
    EXPECT_EQ(v20::run_after_trap(m.core, m.bus, 10, executed), v20::stop::interrupt_window);
    EXPECT_EQ(executed, 1u);
    EXPECT_EQ(m.core.regs.ax, 1);
}

TEST(v20, sti_and_cli_stop_when_if_changes) {
    flat_machine m;
    m.load({0xFB, 0xFB, 0xFA, 0xF4});
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(10, executed), v20::stop::interrupt_flag);
    EXPECT_EQ(executed, 1u);
    EXPECT_EQ(m.run(10, executed), v20::stop::interrupt_flag);  // STI again changes nothing; CLI does
    EXPECT_EQ(executed, 2u);
    EXPECT_EQ(m.run(10, executed), v20::stop::halted);
    EXPECT_EQ(m.core.regs.ip, code_offset + 4);
}

TEST(v20, without_stops_on_if_int_and_iret_run_on_and_sti_stops_only_for_a_pending_irq) {
    flat_machine m;
    m.load({0xFB, 0xCD, 0x60, 0xFA, 0x40, 0xFB, 0x40});  // sti; int 60h; cli; inc ax; sti; inc ax
    m.core.stop_on_interrupt_flag = false;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(4, executed), v20::stop::budget);  // STI, INT, the handler's IRET, CLI
    EXPECT_EQ(executed, 4u);
    EXPECT_EQ(m.core.regs.ip, code_offset + 4);
    m.core.irq_pending = true;
    EXPECT_EQ(m.run(10, executed), v20::stop::interrupt_window);  // once STI has set IF
    EXPECT_EQ(executed, 2u);
    EXPECT_EQ(m.core.regs.ip, code_offset + 6);
    EXPECT_EQ(m.core.regs.ax, 1);
}

TEST(v20, a_pending_irq_is_reported_before_anything_runs_when_if_allows) {
    flat_machine m;
    m.load({0x40});
    m.core.irq_pending = true;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(10, executed), v20::stop::budget);  // IF clear: it waits
    m.core.regs.ip = code_offset;
    m.core.regs.flags = 0xF202;
    EXPECT_EQ(m.run(10, executed), v20::stop::interrupt_window);
    EXPECT_EQ(executed, 0u);
}

TEST(v20, a_segment_of_prefixes_ends_in_bounded_steps) {
    flat_machine m;
    for (unsigned i = 0; i < 0x10000; ++i) m.ram[linear(code_segment, static_cast<std::uint16_t>(i))] = 0x26;
    std::uint64_t executed = 0;
    EXPECT_EQ(m.run(100000, executed), v20::stop::budget);
    EXPECT_EQ(executed, 100000u);
}

}  // namespace

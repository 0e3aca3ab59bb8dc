#include "t1400/image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include "support/golden.h"
#include "t1400/image_checksum.h"
#include "t1400/image_files.h"
#include "t1400/machine.h"
#include "t1400/temp_folder.h"

namespace {

using t1400::image_error;
using t1400::image_found;
using t1400::image_problem;
using test_support::expect_same_state;
using test_support::give_distinct_state;
using test_support::names_in;
using test_support::with_folder_shown_as_tmp;
using test_support::write_bytes;

std::string hex_lines(const std::string& bytes, std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char cell[8];
        std::snprintf(cell, sizeof cell, (i % 16 == 15 || i + 1 == count) ? "%02x\n" : "%02x ",
                      static_cast<unsigned char>(bytes[from + i]));
        if (i % 16 == 0) {
            char address[16];
            std::snprintf(address, sizeof address, "%07zx: ", from + i);
            text += address;
        }
        text += cell;
    }
    return text;
}

TEST(machine_image, round_trip_keeps_memory_and_the_state_outside_it) {
    test_support::temp_folder folder;
    t1400::machine saved;
    give_distinct_state(saved);
    t1400::save_image(saved, folder / "machine.img");

    t1400::machine loaded;
    EXPECT_EQ(t1400::load_image(loaded, folder / "machine.img"), image_found::loaded);
    expect_same_state(saved, loaded);
}

TEST(machine_image, raw_memory_sits_at_its_documented_offset) {
    test_support::temp_folder folder;
    t1400::machine m;
    give_distinct_state(m);
    t1400::save_image(m, folder / "machine.img");

    const std::string bytes = test_support::read_file(folder / "machine.img");
    ASSERT_EQ(bytes.size(), 1052676u);
    const auto memory = m.mem.raw();
    EXPECT_EQ(bytes.substr(4096, 0x100000), std::string(memory.begin(), memory.end()));
}

// The header and checksum bytes of a known machine, so that a change of layout shows.
TEST(machine_image, header_and_checksum_bytes) {
    test_support::temp_folder folder;
    t1400::machine m;
    m.mem.raw()[0x00000] = 0x12;
    m.mem.raw()[0xFFFFF] = 0x34;
    m.backlight_port = 0x06;
    m.interrupts_enabled = false;
    m.clock_offset_seconds = -2;
    m.standby_requests_seen = 3;
    m.kept = {{"T1400_UPPER_RAM", "zeros"}, {"T1400_FILES", "9"}};
    m.mem.set_conventional_end(t1400::conventional_end_of(512));
    t1400::save_image(m, folder / "machine.img");

    const std::string bytes = test_support::read_file(folder / "machine.img");
    ASSERT_EQ(bytes.size(), 1052676u);
    test_support::expect_golden(hex_lines(bytes, 0, 112) + hex_lines(bytes, 4096, 16) + hex_lines(bytes, 1052656, 20),
                                "t1400/golden/image_bytes.txt");
}

TEST(machine_image, no_file_is_absent_and_leaves_the_machine_alone) {
    test_support::temp_folder folder;
    t1400::machine m;
    give_distinct_state(m);
    t1400::machine before;
    give_distinct_state(before);
    EXPECT_EQ(t1400::load_image(m, folder / "machine.img"), image_found::absent);
    expect_same_state(before, m);
}

// A header changed as a file of its own maker would be: with the checksum that fits it.
std::function<void(std::string&)> sealed(std::function<void(std::string&)> change) {
    return [change](std::string& b) {
        change(b);
        const auto* start = reinterpret_cast<const std::uint8_t*>(b.data());
        const std::uint32_t crc = t1400::image_crc32(std::span(start, t1400::image_checksum_offset));
        for (int i = 0; i < 4; ++i) b[t1400::image_checksum_offset + i] = static_cast<char>(crc >> (8 * i));
    };
}

void put_clock_offset(std::string& b, std::uint64_t offset) {
    for (int i = 0; i < 8; ++i) b[24 + i] = static_cast<char>(offset >> (8 * i));
}

// The kept settings' block, its old lines replaced.
void put_kept(std::string& b, const std::string& text) {
    std::fill(b.begin() + 64, b.begin() + 4096, '\0');
    std::copy(text.begin(), text.end(), b.begin() + 64);
}

struct rejection_case {
    const char* name;
    std::function<void(std::string&)> change;
    image_problem problem;
};

TEST(machine_image, a_rejected_file_is_kept_byte_for_byte_and_the_machine_unchanged) {
    const rejection_case cases[] = {
        {"a memory byte flipped", [](std::string& b) { b[4096 + 0x500] ^= 0x01; }, image_problem::damaged},
        {"the clock offset flipped", [](std::string& b) { b[24] ^= 0x80; }, image_problem::damaged},
        {"the checksum flipped", [](std::string& b) { b[1052672] ^= 0x01; }, image_problem::damaged},
        {"one byte too many", [](std::string& b) { b.push_back('\0'); }, image_problem::damaged},
        {"cut before the checksum", [](std::string& b) { b.resize(1052672); }, image_problem::truncated},
        {"cut in the header", [](std::string& b) { b.resize(100); }, image_problem::truncated},
        {"cut before the version", [](std::string& b) { b.resize(10); }, image_problem::truncated},
        {"cut in the magic", [](std::string& b) { b.resize(5); }, image_problem::truncated},
        {"empty", [](std::string& b) { b.clear(); }, image_problem::truncated},
        {"another magic", [](std::string& b) { b[7] = 'X'; }, image_problem::foreign},
        {"a short text", [](std::string& b) { b = "notes\n"; }, image_problem::foreign},
        {"format version 1", [](std::string& b) { b[8] = 1; }, image_problem::other_version},
        {"format version 5", [](std::string& b) { b[8] = 5; }, image_problem::other_version},
        {"format version 258",
         [](std::string& b) {
             b[8] = 2;
             b[9] = 1;
         },
         image_problem::other_version},
        {"a kept setting of no known name", sealed([](std::string& b) { put_kept(b, "T1400_NOTHING=1\n"); }),
         image_problem::damaged},
        {"the image path kept", sealed([](std::string& b) { put_kept(b, "T1400_IMAGE=/m.img\n"); }),
         image_problem::damaged},
        {"a short name kept", sealed([](std::string& b) { put_kept(b, "files=9\n"); }), image_problem::damaged},
        {"a kept setting twice", sealed([](std::string& b) { put_kept(b, "T1400_FILES=9\nT1400_FILES=9\n"); }),
         image_problem::damaged},
        {"a kept line without its end", sealed([](std::string& b) { put_kept(b, "T1400_FILES=9"); }),
         image_problem::damaged},
        {"a byte after the kept settings' end", sealed([](std::string& b) { b[4095] = 'x'; }), image_problem::damaged},
        {"header size 65", sealed([](std::string& b) { b[12] = 65; }), image_problem::damaged},
        {"memory at 4097", sealed([](std::string& b) { b[16] = 1; }), image_problem::damaged},
        {"memory length 0", sealed([](std::string& b) { b[22] = 0; }), image_problem::damaged},
        {"clock offset 7FFFFFFFFFFFFFFFh", sealed([](std::string& b) { put_clock_offset(b, 0x7FFF'FFFF'FFFF'FFFF); }),
         image_problem::damaged},
        {"clock offset 8000000000000000h", sealed([](std::string& b) { put_clock_offset(b, 0x8000'0000'0000'0000); }),
         image_problem::damaged},
        {"clock offset -4743360001 s",
         sealed([](std::string& b) { put_clock_offset(b, static_cast<std::uint64_t>(-4'743'360'001)); }),
         image_problem::damaged},
        {"interrupt flag 2", sealed([](std::string& b) { b[37] = 2; }), image_problem::damaged},
        {"memory of 0 KB", sealed([](std::string& b) { b[38] = 0, b[39] = 0; }), image_problem::damaged},
        {"memory of 384 KB", sealed([](std::string& b) { b[38] = static_cast<char>(0x80), b[39] = 1; }),
         image_problem::damaged},
    };
    test_support::temp_folder folder;
    t1400::machine source;
    give_distinct_state(source);
    t1400::save_image(source, folder / "valid.img");
    const std::string valid = test_support::read_file(folder / "valid.img");

    std::string messages;
    for (const rejection_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = valid;
        c.change(bytes);
        const std::string path = folder / "machine.img";
        write_bytes(path, bytes);

        t1400::machine target;
        const t1400::machine untouched;
        try {
            t1400::load_image(target, path);
            ADD_FAILURE() << "accepted";
        } catch (const image_error& error) {
            EXPECT_EQ(error.problem(), c.problem);
            messages +=
                std::string(c.name) + ": " + with_folder_shown_as_tmp(error.what(), folder.path().string()) + "\n";
        }
        EXPECT_EQ(test_support::read_file(path), bytes);
        expect_same_state(untouched, target);
    }
    test_support::expect_golden(messages, "t1400/golden/image_rejections.txt");
}

// Versions 2 and 3 wrote the same layout with the memory size's bytes zero, from 640 KB
// laptops, and version 2 with no settings kept: their images resume, the next save writes
// version 4.
TEST(machine_image, version_2_and_3_images_load_as_640_kb_machines) {
    for (const char version : {2, 3}) {
        SCOPED_TRACE(int{version});
        test_support::temp_folder folder;
        t1400::machine old;
        give_distinct_state(old);
        old.mem.set_conventional_end(t1400::conventional_end_of(640));
        if (version == 2) old.kept.clear();
        t1400::save_image(old, folder / "machine.img");
        std::string bytes = test_support::read_file(folder / "machine.img");
        sealed([&](std::string& b) { b[8] = version, b[38] = 0, b[39] = 0; })(bytes);
        write_bytes(folder / "machine.img", bytes);

        t1400::machine loaded;
        loaded.kept = {{"T1400_FILES", "30"}};
        loaded.mem.set_conventional_end(t1400::conventional_end_of(256));
        EXPECT_EQ(t1400::load_image(loaded, folder / "machine.img"), image_found::loaded);
        expect_same_state(old, loaded);
    }
}

TEST(image_session, saves_over_nothing_in_private_folders_then_over_what_it_loaded) {
    test_support::temp_folder folder;
    const std::string path = folder / "state/t1400/machine.img";
    t1400::machine first_run;
    {
        t1400::image_session session(path);
        EXPECT_EQ(session.load(first_run), image_found::absent);
        give_distinct_state(first_run);
        session.save(first_run);
    }
    for (const char* made : {"state", "state/t1400"}) {
        struct stat status {};
        ASSERT_EQ(::stat((folder / made).c_str(), &status), 0) << made;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << made;
    }
    // The rename leaves only the image and its lock file behind.
    EXPECT_EQ(names_in(folder / "state/t1400"), (std::set<std::string>{"machine.img", "machine.img.lock"}));

    t1400::machine second_run;
    t1400::image_session session(path);
    EXPECT_EQ(session.load(second_run), image_found::loaded);
    expect_same_state(first_run, second_run);
    second_run.standby_requests_seen = 9;
    session.save(second_run);

    t1400::machine third_run;
    t1400::load_image(third_run, path);
    EXPECT_EQ(third_run.standby_requests_seen, 9u);
}

ino_t inode_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
}

struct change_case {
    const char* name;
    std::function<void(t1400::machine&)> change;
    bool rewrites;
};

TEST(image_session, only_a_change_beyond_the_tick_count_rewrites_the_image) {
    const auto flip = [](t1400::linear_t address) {
        return [address](t1400::machine& m) { m.mem.raw()[address] ^= 0x01; };
    };
    const change_case cases[] = {
        {"nothing", [](t1400::machine&) {}, false},
        {"the tick count and midnight flag",
         [](t1400::machine& m) {
             for (t1400::linear_t at = 0x46C; at <= 0x470; ++at) m.mem.raw()[at] ^= 0xFF;
         },
         false},
        {"the byte before the tick count", flip(0x46B), true},
        {"the byte after the midnight flag", flip(0x471), true},
        {"the first byte of memory", flip(0x00000), true},
        {"the last byte of memory", flip(0xFFFFF), true},
        {"the clock offset", [](t1400::machine& m) { ++m.clock_offset_seconds; }, true},
        {"the backlight", [](t1400::machine& m) { m.backlight_port = 0x0E; }, true},
    };
    test_support::temp_folder folder;
    const std::string path = folder / "machine.img";
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        t1400::machine before;
        give_distinct_state(before);
        t1400::save_image(before, path);
        const ino_t saved = inode_of(path);

        t1400::machine m;
        t1400::image_session session(path);
        ASSERT_EQ(session.load(m), image_found::loaded);
        c.change(m);
        session.save(m);
        EXPECT_EQ(inode_of(path) != saved, c.rewrites);
        t1400::machine after;
        t1400::load_image(after, path);
        expect_same_state(c.rewrites ? m : before, after);
    }
}

// A resumed machine's memory comes from the file it was loaded from, which need not be the file
// it is saved to: a restored snapshot saved as the image, and a snapshot taken of a machine.
TEST(image_session, a_machine_loaded_from_another_file_saves_all_it_holds) {
    test_support::temp_folder folder;
    const std::string image = folder / "machine.img";
    const std::string snapshot = folder / "snapshot.img";
    t1400::machine imaged;
    give_distinct_state(imaged);
    t1400::save_image(imaged, image);
    t1400::machine snapped;
    give_distinct_state(snapped);
    snapped.mem.raw()[0x9F123] ^= 0x5A;  // a page this run never touches
    t1400::save_image(snapped, snapshot);

    t1400::machine m;
    t1400::image_session session(image);
    ASSERT_EQ(session.load(m), image_found::loaded);
    ASSERT_EQ(t1400::load_image(m, snapshot), image_found::loaded);
    m.mem.write8(0x00500, 0x77);
    session.save(m);
    t1400::save_image(m, folder / "copy.img");

    for (const std::string& path : {image, folder / "copy.img"}) {
        SCOPED_TRACE(path);
        t1400::machine after;
        ASSERT_EQ(t1400::load_image(after, path), image_found::loaded);
        expect_same_state(m, after);
        EXPECT_EQ(after.mem.read8(0x9F123), snapped.mem.read8(0x9F123));
    }
}

TEST(image_session, refuses_to_save_over_a_file_it_rejected) {
    test_support::temp_folder folder;
    const std::string path = folder / "machine.img";
    write_bytes(path, "T1400IMG and then nothing");
    t1400::machine m;
    t1400::image_session session(path);
    EXPECT_THROW(session.load(m), image_error);
    EXPECT_THROW(session.save(m), std::logic_error);
    EXPECT_EQ(test_support::read_file(path), "T1400IMG and then nothing");
}

TEST(image_session, refuses_to_save_before_it_has_read_the_file) {
    test_support::temp_folder folder;
    const t1400::machine m;
    t1400::image_session session(folder / "machine.img");
    EXPECT_THROW(session.save(m), std::logic_error);
    EXPECT_FALSE(std::filesystem::exists(folder / "machine.img"));
}

TEST(image_session, a_fresh_start_replaces_a_damaged_image) {
    test_support::temp_folder folder;
    const std::string path = folder / "machine.img";
    write_bytes(path, "T1400IMG and then nothing");
    t1400::machine m;
    give_distinct_state(m);
    t1400::image_session session(path);
    EXPECT_THROW(session.load(m), image_error);
    session.start_fresh(m);
    session.save(m);

    t1400::machine loaded;
    EXPECT_EQ(t1400::load_image(loaded, path), image_found::loaded);
    expect_same_state(m, loaded);
}

TEST(image_session, a_fresh_start_keeps_the_settings_of_a_readable_image) {
    test_support::temp_folder folder;
    const std::string path = folder / "machine.img";
    t1400::machine before;
    give_distinct_state(before);
    t1400::save_image(before, path);

    t1400::machine m;
    t1400::image_session session(path);
    session.start_fresh(m);
    EXPECT_EQ(m.kept, before.kept);
}

TEST(image_session, a_fresh_start_leaves_a_foreign_file_alone) {
    test_support::temp_folder folder;
    const std::string path = folder / "machine.img";
    write_bytes(path, "my notes, not a machine");
    t1400::machine m;
    t1400::image_session session(path);
    try {
        session.start_fresh(m);
        ADD_FAILURE() << "accepted a foreign file";
    } catch (const image_error& error) {
        EXPECT_EQ(error.problem(), image_problem::foreign);
    }
    EXPECT_THROW(session.save(m), std::logic_error);
    EXPECT_EQ(test_support::read_file(path), "my notes, not a machine");
}

TEST(image_lock, a_second_run_waits_until_the_first_releases_the_image) {
    test_support::temp_folder folder;
    const std::string path = folder / "machine.img";
    std::optional<t1400::image_lock> first_run;
    first_run.emplace(path);

    std::promise<void> waiting;
    std::atomic<bool> second_has_lock = false;
    std::thread second_run([&] {
        const t1400::image_lock lock(path, [&] { waiting.set_value(); });
        second_has_lock = true;
    });
    const bool told_to_wait = waiting.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(told_to_wait);
    // Long enough for a lock that does not block to have been taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second_has_lock);

    first_run.reset();
    second_run.join();
    EXPECT_TRUE(second_has_lock);
}

TEST(image_lock, a_free_lock_is_taken_without_waiting) {
    test_support::temp_folder folder;
    bool waited = false;
    {
        const t1400::image_lock first(folder / "machine.img", [&] { waited = true; });
    }
    const t1400::image_lock second(folder / "machine.img", [&] { waited = true; });
    EXPECT_FALSE(waited);
}

}  // namespace

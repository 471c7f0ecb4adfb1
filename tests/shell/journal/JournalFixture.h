// A frame made offscreen as the program makes it, with a project manager of its own whose results history
// holds frames of a few plain objects (their states are numbers of the frame's time), and the journal's
// commands installed.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <stdexcept>
#include <vector>

#include "base/VisualSettings.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/journal/JournalCommands.h"
#include "shell/vdManager_5s.h"
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTreeWidget>

#include "tests/shell/platform/FrameFixture.h"

// An object whose run-time state is one number.
class NumberObject : public dmsPassport {
public:
    explicit NumberObject(int typeCode) : dmsPassport(typeCode, 0) {}
    void SaveState(std::vector<std::uint8_t>& buffer) const override
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        buffer.insert(buffer.end(), p, p + 8);
    }
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override
    {
        if (offset + 8 > buffer.size())
            throw std::runtime_error("short state");
        std::memcpy(&value, buffer.data() + offset, 8);
        offset += 8;
    }
    double value = 0;
};

class JournalFixture : public FrameFixture {
protected:
    void MakeJournalFrame()
    {
        MakeFrame();
        vdjournal::InstallJournalCommands();
    }

    // A project of its own with n frames h apart recorded (body state 10 t); it becomes the current one.
    // repeatAt: frame indices whose time repeats the previous frame's time; stateOffset is added to the body state.
    void Record(int n, double h, const std::vector<int>& repeatAt = {}, double stateOffset = 0)
    {
        VisualSettings::instance().write_cache = true;
        store.MakeCurrent();
        store.SetRoot(new assembly2());
        manager.SetStore(&store);
        manager.SetProjectFileName((dir.path() / "journal.mlr").string());
        manager.MakeCurrent();
        ASSERT_TRUE(manager.StartResultRecording());
        store.modelLists.bodies = {&body};
        ASSERT_TRUE(manager.BeginCommandRecord(nullptr));
        double t = 0;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && std::find(repeatAt.begin(), repeatAt.end(), i) == repeatAt.end())
                t += h;
            currentModelTime = t;
            body.value = stateOffset + 10 * t;
            ASSERT_TRUE(manager.RecordFrame()) << i;
        }
        ASSERT_TRUE(manager.EndCommandRecord());
    }

    ResultsHistory& History() { return *manager.History(); }

    // Makes the stored frame whose body state is `value` unreadable: one byte of that state is changed in the results
    // cache (written out first), so that the frame's control sum fails. The value must occur once in the cache, as
    // stored or with its nibbles swapped.
    void DamageStoredFrame(double value)
    {
        ASSERT_TRUE(History().Flush());
        std::string plain(8, '\0');
        std::memcpy(plain.data(), &value, 8);
        std::string swapped = plain;
        for (char& c : swapped)
            c = static_cast<char>(((static_cast<unsigned char>(c) << 4) | (static_cast<unsigned char>(c) >> 4)) & 0xFF);
        const std::string cache = manager.CachePath();
        std::string bytes;
        {
            std::ifstream in(cache, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::vector<std::size_t> found;
        for (const std::string* pattern : {&plain, &swapped})
            for (std::size_t at = bytes.find(*pattern); at != std::string::npos; at = bytes.find(*pattern, at + 1))
                found.push_back(at);
        ASSERT_EQ(found.size(), 1u) << cache << " " << value;
        std::fstream out(cache, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(found.front() + 7));
        out.put(static_cast<char>(bytes[found.front() + 7] ^ 0x01));
    }

    std::vector<double> Times()
    {
        ResultsHistory& history = History();
        history.frameTimes.clear();
        history.LoadFrameTimes();
        return history.frameTimes;
    }

    void TearDown() override
    {
        manager.CloseResults();
        FrameFixture::TearDown();
    }

    dmsObjectStore store;
    vdManager_5s manager;
    NumberObject body{1012};
};

// The real program, run headless, while the device turns and its input panel rises: the forms
// follow the new screen, the beat goes on untouched, and the settings stay the user's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/program_fixture.h"

namespace program_test {
namespace {

using Settings = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

struct Turn {
    const char* name;       // the case's name
    const char* device;     // the profile the run starts with
    const char* landscape;  // a profile that starts as that device turned
    const char* skin;       // the stored skin
};

void PrintTo(const Turn& t, std::ostream* os) {
    *os << t.name;
}

class TurnTest : public ProgramTest, public ::testing::WithParamInterface<Turn> {
protected:
    // 120 bpm, "4/4", half volume; Down moves the focus from the tempo to the tempo name.
    void store() {
        store_settings({{"TempoBPM", "78"}, {"Pattern", "3"}},
                       {{"Volume", "0.5"}, {"Skin", GetParam().skin}});
    }
    static Lines start() { return {"wait 400", "key Down", "wait 400"}; }
    std::string shot(const std::string& name) const { return (dir / (name + ".bmp")).string(); }
};

// The form after a turn is the one a device started turned shows at the same moment, and after
// a second turn the one of a device that never turned; the beat stream and the settings go on
// as though nothing happened.
TEST_P(TurnTest, TurnWhilePlayingShowsTheLandscapeFormAndBackAndKeepsTheBeatAndSettings) {
    const Turn& t = GetParam();
    store();
    const fs::path wav = dir / "turned.wav";
    Lines turned = start();
    turned.insert(turned.end(), {"rotate", "wait 500", "screenshot " + shot("landscape"), "rotate",
                                 "wait 500", "screenshot " + shot("upright"), "wait 200"});
    RunResult r = run(turned, t.device, "wav:" + wav.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(registry(), (Settings{{"TempoBPM", "120"},
                                    {"Pattern", "3"},
                                    {"Volume", "0.500000"},
                                    {"Skin", t.skin},
                                    {"Language", "Deutsch"}}));
    const std::vector<int16_t> got = wav_samples(wav);
    EXPECT_GT(got.size(), 44100u * 19 / 10);
    expect_beat_stream(got, 120, 3, 0.5);

    Lines landscape = start();
    landscape.insert(landscape.end(), {"wait 500", "screenshot " + shot("landscape_start")});
    store();
    ASSERT_EQ(run(landscape, t.landscape).status, 0);
    Lines upright = start();
    upright.insert(upright.end(), {"wait 1000", "screenshot " + shot("upright_start")});
    store();
    ASSERT_EQ(run(upright, t.device).status, 0);

    const std::string turned_shot = read_bytes(shot("landscape"));
    ASSERT_FALSE(turned_shot.empty());
    EXPECT_TRUE(turned_shot == read_bytes(shot("landscape_start")));
    EXPECT_TRUE(read_bytes(shot("upright")) == read_bytes(shot("upright_start")));
    EXPECT_FALSE(turned_shot == read_bytes(shot("upright")));
}

INSTANTIATE_TEST_SUITE_P(
    EveryProfile, TurnTest,
    ::testing::Values(
        Turn{"Smartphone176x220", "smartphone-176x220", "smartphone:220x176", "Compact"},
        Turn{"Smartphone240x320", "smartphone-240x320", "smartphone-320x240", "Classic"},
        Turn{"Smartphone320x240", "smartphone-320x240", "smartphone-240x320", "Classic"},
        Turn{"Smartphone480x640", "smartphone-480x640", "smartphone:640x480@192", "Classic"},
        Turn{"PocketPC240x320", "pocketpc-240x320", "pocketpc:320x240", "Classic"},
        Turn{"PocketPC480x640", "pocketpc-480x640", "pocketpc:640x480@192", "Classic"},
        Turn{"OldPocketPC240x320", "pocketpc-old-240x320", "pocketpc-old:320x240", "Classic"},
        Turn{"NightSmartphone176x220", "smartphone-176x220", "smartphone:220x176", "Night"},
        Turn{"NightSmartphone240x320", "smartphone-240x320", "smartphone-320x240", "Night"},
        Turn{"NightPocketPC480x640", "pocketpc-480x640", "pocketpc:640x480@192", "Night"}),
    [](const ::testing::TestParamInfo<Turn>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace program_test

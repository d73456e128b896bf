// Settings (sound, quality, weather) and the music player.
#include "engine/render/light.h"
#include "engine/render/quality.h"
#include "engine/render/render_settings.h"
#include "menu_fixture.h"

namespace menu_test {
namespace {

class SettingsTest : public MenuTest {
protected:
    // Reads the object's own flag, so unlike Active the answer does not depend on whether its
    // parents are active.
    bool Mark(const std::string& name) { return Find(name)->activeSelf(); }
    RenderSettings& Look() { return RenderSettings::Of(engine->activeScene()); }
    float SunIntensity() { return Find("DirectionalLight")->GetComponent<Light>()->intensity; }
    // A count, not a yes or no, lets a test demand that either all the headlights are lit or none.
    int HeadlightsOn() {
        int on = 0;
        for (const Ref<GameObject>& h : settings().HeadLight) on += h->activeSelf() ? 1 : 0;
        return on;
    }
};

TEST_F(SettingsTest, FreshInstallStoresTheDefaultsAndAppliesTheDayLook) {
    OpenMenu();
    EXPECT_EQ(Prefs::GetString(kSoundKey), "On");
    EXPECT_EQ(Prefs::GetInt(GameSetting::kQualityKey), 0);
    // Reading 0 does not by itself prove a write; HasKey shows that the default was really stored.
    EXPECT_TRUE(Prefs::HasKey(GameSetting::kQualityKey));
    EXPECT_TRUE(Prefs::HasKey(GameSetting::kWeatherKey));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    EXPECT_TRUE(Mark("HighLightQuality0"));
    EXPECT_FALSE(Mark("HighLightQuality1"));
    EXPECT_TRUE(Mark("HighLightSound0"));
    EXPECT_FALSE(Mark("HighLightSound1"));
    EXPECT_TRUE(Mark("HighLightWeather0"));
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FALSE(GameSetting::IsSound);
    EXPECT_EQ(ProcessState::WhichWeather, 0);
    EXPECT_FLOAT_EQ(SunIntensity(), 1.1f);
    EXPECT_EQ(Look().skybox, settings().SkyboxDay);
    EXPECT_EQ(Look().ambientLight, settings().DayColor);
    EXPECT_FALSE(Find("RAIN")->activeSelf());
    EXPECT_EQ(HeadlightsOn(), 0);
}

TEST_F(SettingsTest, AStoredOffSilencesEverySoundFromTheFirstFrame) {
    Prefs::SetString(kSoundKey, "Off");
    MakeEngine();
    // OpenMenu would also run a frame, which is too late for the check that follows, so the scene
    // is started by hand.
    engine->StartScene(1);
    // Before the first frame: the scene woke with the pause already set.
    EXPECT_TRUE(AudioListener::pause());
    engine->Frame();
    EXPECT_TRUE(AudioListener::pause());
    // The flag runs opposite to its name: true goes with a stored "Off", false with "On".
    EXPECT_TRUE(GameSetting::IsSound);
    EXPECT_EQ(Prefs::GetString(kSoundKey), "Off");
    EXPECT_TRUE(Mark("HighLightSound1"));
    EXPECT_FALSE(Mark("HighLightSound0"));
    auto* music = SoundManager::SoundManagerInstance->GetComponent<AudioSource>();
    EXPECT_TRUE(music->isPlaying());  // held by the pause, not stopped
}

TEST_F(SettingsTest, SoundButtonsAndOddStoredValues) {
    // A value that is neither "On" nor "Off" counts as on, and the store is corrected to match.
    Prefs::SetString(kSoundKey, "maybe");
    OpenMenu();
    EXPECT_EQ(Prefs::GetString(kSoundKey), "On");
    settings().SoundOff();
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_EQ(Prefs::GetString(kSoundKey), "Off");
    EXPECT_TRUE(Mark("HighLightSound1"));
    settings().SoundOn();
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FALSE(GameSetting::IsSound);
    EXPECT_TRUE(Mark("HighLightSound0"));
}

TEST_F(SettingsTest, QualityChoicesMapToEngineLevelsAndOthersChangeNothing) {
    OpenMenu();
    const struct {
        int choice, level;
    } valid[] = {{2, 4}, {1, 2}, {0, 0}, {2, 4}};
    // Choices 0, 1 and 2 select engine levels 0, 2 and 4, while the store keeps the choice, not
    // the level. The list ends on choice 2, which the rejected values below rely on.
    for (const auto& v : valid) {
        settings().QualitySetting(v.choice);
        EXPECT_EQ(QualitySettings::GetQualityLevel(), v.level);
        EXPECT_EQ(Prefs::GetInt(GameSetting::kQualityKey), v.choice);
        for (int q = 0; q < 3; ++q) EXPECT_EQ(Mark("HighLightQuality" + std::to_string(q)), q == v.choice);
    }
    // Each rejected value must leave everything from the last valid choice in place: level 4,
    // stored 2 and mark 2.
    for (int bad : {3, -1, 100}) {
        settings().QualitySetting(bad);
        EXPECT_EQ(QualitySettings::GetQualityLevel(), 4);
        EXPECT_EQ(Prefs::GetInt(GameSetting::kQualityKey), 2);
        EXPECT_TRUE(Mark("HighLightQuality2"));
    }
}

TEST_F(SettingsTest, WeatherSwitchesTheShowroomAndTheNextLevelRun) {
    OpenMenu();
    struct Case {
        int weather;
        float sun;
        bool night, rain, headlights;
    };
    // Weather 2 is a rainy night and 1 a dry one, both with headlights. A fresh menu starts at 0,
    // so starting with 2 makes each case a real change, and ending with 0 sets up the day colour
    // check after the loop.
    const Case cases[] = {{2, 0.3f, true, true, true}, {1, 0.1f, true, false, true}, {0, 1.1f, false, false, false}};
    for (const Case& c : cases) {
        // The previous round closed the panel, and a click on an inactive control fails, so each
        // round opens it again.
        ASSERT_TRUE(Click("OnSettingClick"));
        ASSERT_TRUE(Click("WeatherAffect" + std::to_string(c.weather)));
        EXPECT_EQ(Prefs::GetInt(GameSetting::kWeatherKey), c.weather);
        EXPECT_EQ(ProcessState::WhichWeather, c.weather);
        EXPECT_FLOAT_EQ(SunIntensity(), c.sun);
        EXPECT_EQ(Look().skybox, c.night ? settings().SkyboxNight : settings().SkyboxDay);
        EXPECT_EQ(Find("RAIN")->activeSelf(), c.rain);
        EXPECT_EQ(HeadlightsOn(), c.headlights ? static_cast<int>(settings().HeadLight.size()) : 0);
        for (int w = 0; w < 3; ++w) EXPECT_EQ(Mark("HighLightWeather" + std::to_string(w)), w == c.weather);
        ASSERT_TRUE(Click("BackFromSettings"));
        // Leaving the settings starts an interstitial step, which the fake ends after 1.0 s; 1.1 s
        // gets past it before the next round clicks.
        RunFor(1.1);
    }
    EXPECT_EQ(Look().ambientLight, settings().DayColor);
    settings().WeatherAffect(1);
    EXPECT_EQ(Look().ambientLight, settings().NightColor);
    // Any other value only reaches the play scene's weather.
    settings().WeatherAffect(5);
    EXPECT_EQ(ProcessState::WhichWeather, 5);
    // The store and the mark still show 1 from the call before, although the process state has
    // moved on to 5.
    EXPECT_EQ(Prefs::GetInt(GameSetting::kWeatherKey), 1);
    EXPECT_TRUE(Mark("HighLightWeather1"));
}

TEST_F(SettingsTest, StoredChoicesApplyAtTheNextStart) {
    Prefs::SetInt(GameSetting::kQualityKey, 1);
    Prefs::SetInt(GameSetting::kWeatherKey, 2);
    OpenMenu();
    // Stored choice 1 maps to engine level 2, so the mapping is applied at start as well as on a
    // button press.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(ProcessState::WhichWeather, 2);
    EXPECT_TRUE(Find("RAIN")->activeSelf());
    EXPECT_FALSE(Active("SettingPanel"));
}

TEST_F(SettingsTest, DamagedStoredValuesAreRepairedWhereTheMenuReadsThem) {
    struct Case {
        const char* key;
        int stored;
        int repaired;  // stored after the menu started, and what it applies
    };
    // Level counters move to the nearest end of 1 to 10, so -3 becomes 1 and 11 becomes 10. The
    // others fall back to 0 when outside their range: 0 to 2 for quality and weather, and 0 to 5
    // for the car, because the fixture supplies six trucks. The values already in range check that
    // a good one is left alone.
    const Case cases[] = {
        {"LevelCompleted", 0, 1},          {"LevelCompletedStunt", -3, 1}, {"LevelCompletedSpline", 11, 10},
        {"LevelCompletedParking", 7, 7},   {"QualitySetting", 3, 0},       {"QualitySetting", -1, 0},
        {"QualitySetting", 2, 2},          {"WhichWeatherSelected", 5, 0}, {"WhichWeatherSelected", -1, 0},
        {"WhichWeatherSelected", 2, 2},    {"Car", 6, 0},                  {"Car", -1, 0},
        {"Car", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        store = PrefStore::InMemory();
        // The assignment above destroyed the store Prefs was using, so the new one must be
        // installed before the next read or write.
        Prefs::Use(store.get());
        Prefs::SetInt(c.key, c.stored);
        MakeEngine();
        OpenMenu();
        EXPECT_EQ(Prefs::GetInt(c.key), c.repaired);
        const std::string key = c.key;
        if (key == "QualitySetting") {
            EXPECT_EQ(QualitySettings::GetQualityLevel(), GameSetting::kQualityLevels[c.repaired]);
            EXPECT_TRUE(Mark("HighLightQuality" + std::to_string(c.repaired)));
        } else if (key == "WhichWeatherSelected") {
            EXPECT_EQ(ProcessState::WhichWeather, c.repaired);
            EXPECT_TRUE(Mark("HighLightWeather" + std::to_string(c.repaired)));
        } else if (key == "Car") {
            EXPECT_EQ(ProcessState::PickupNo, c.repaired);
        } else {
            // The text shows completed levels, one less than the counter: a stored 11 is repaired
            // to 10 and reads "9".
            EXPECT_EQ(TextOf(key == "LevelCompleted" ? "TrackModLevelsT" : key == "LevelCompletedStunt" ? "StuntModeLevelsT"
                             : key == "LevelCompletedSpline" ? "RoadModLevelsT" : "ParkingModeLevelsT"),
                      std::to_string(c.repaired - 1));
        }
    }
}

TEST_F(SettingsTest, OneMusicPlayerPerProcessThatKeepsTheScreenAwake) {
    OpenMenu();
    SoundManager* first = SoundManager::SoundManagerInstance.get();
    ASSERT_NE(first, nullptr);
    // Living in the persistent scene is what lets the player outlast the menu scene when that is
    // loaded again.
    EXPECT_EQ(&first->gameObject().scene(), &engine->persistentScene());
    EXPECT_TRUE(services.Logged("awake"));
    // Each load runs the menu's scene builder again, so this is where a second player could appear
    // or the first be replaced.
    for (int load = 0; load < 2; ++load) {
        engine->LoadScene(1);
        Frames(2);
    }
    EXPECT_EQ(SoundManager::SoundManagerInstance.get(), first);
    EXPECT_EQ(engine->FindObjectsOfType<SoundManager>(true).size(), 1u);
    int playing = 0;
    // Looks at the sources of the whole audio system, so a stray looping track would be found even
    // if no SoundManager owned it.
    for (AudioSource* s : engine->System<AudioSystem>().Sources())
        if (s->isPlaying() && s->loop) ++playing;
    EXPECT_EQ(playing, 1);
}

TEST_F(SettingsTest, TheVolumeControlSetsTheMusicVolume) {
    OpenMenu();
    ASSERT_TRUE(Click("OnSettingClick"));
    ASSERT_TRUE(Slide("Volume", 0.2f));
    auto* music = SoundManager::SoundManagerInstance->GetComponent<AudioSource>();
    EXPECT_FLOAT_EQ(music->volume, 0.2f);
    // A direct call gets round the slider, so Volume itself has to limit the value: 3.0 ends up as
    // 1.0.
    SoundManager::SoundManagerInstance->Volume(3.0f);
    EXPECT_FLOAT_EQ(music->volume, 1.0f);
    // Neither the slider nor the direct call leaves a "Volume" entry in the store.
    EXPECT_FALSE(Prefs::HasKey("Volume"));
}

}  // namespace
}  // namespace menu_test

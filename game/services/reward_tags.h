#pragma once

namespace rb::game {

// The tags of the reward hand-over (AdsManager::RewardedAdFor): the screen that asks for a rewarded
// show writes its tag, the manager writes kRewardAdNotAvailable when the show found no ad, and the
// asker pays what its tag names once the reward flag is up. Both sides read these, so a tag cannot
// be misspelt on one side only (the reward would then never be paid).
inline constexpr const char* kRewardNone = "None";                      // nothing asked for yet
inline constexpr const char* kRewardFreeCoins = "Free_Coins";           // the menu's 500 coins
inline constexpr const char* kRewardDoubleReward = "DoubleReward";      // the completion panel's double
inline constexpr const char* kRewardResumeMission = "ResumeMission";    // the failure panel's continue
inline constexpr const char* kRewardAdNotAvailable = "AdNotAvailable";  // the show found no ad

}  // namespace rb::game

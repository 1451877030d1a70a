#pragma once
// The tags that tell objects apart in contacts. An object carries exactly one.
namespace Punchrun::Tags {

inline constexpr const char* Player = "Player";
inline constexpr const char* PlayerArm = "PlayerArm";
inline constexpr const char* Enemy = "Enemy";
inline constexpr const char* Container = "Container";
inline constexpr const char* CoinBag = "CoinBag";
inline constexpr const char* Coin = "Coin";
inline constexpr const char* GlassBox = "GlassBox";
inline constexpr const char* Untagged = "Untagged";

}  // namespace Punchrun::Tags

#pragma once
// The two vibrations the gameplay plays: a success for every hit, pickup and counted coin, a
// failure when the body runs into something.
namespace Punchrun::Haptics {

void Success();
void Failure();

}  // namespace Punchrun::Haptics

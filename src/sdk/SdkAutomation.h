#pragma once
// What the automation interface sees of the SDK layer: the "sdk" command (remote contents,
// switch values, network time shifts on the desktop SDK), the "analytics" command (recorded
// events), and the "sdk", "clock" and "crash" parts of the state answer.
class SdkAutomation {
  public:
    // Idempotent; main thread.
    static void Install();
};

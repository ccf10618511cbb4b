#pragma once
// Automation of the real-prize activity: its values under "real" in `state`, and commands that
// do what its screens do:
//   {"cmd":"realSpin"}                 ask for the spin's video (the chip comes with the reward)
//   {"cmd":"realBubble","index":3}     ask for bubble 3's video
//   {"cmd":"realPackage","action":"open"|"free"|"video"|"close"}   the lucky package dialog
//   {"cmd":"realRefresh"}              the spin board's refresh button
//   {"cmd":"realEnterMainScene"}      what the HUD does when the table shows
//   {"cmd":"realRedeem"}               redeem the ball prize
void RegisterRealAutomation();

#pragma once
// Automation commands that drive the ad, mystery-item and redeem rules the way their dialogs do
// (tests and the developer tools; the dialogs themselves call the presenters directly):
//   {"cmd":"watchAd","point":"VIDEO_OBTAIN_COIN"}  a rewarded video through the SDK front
//   {"cmd":"useFree","point":"VIDEO_SHAKE"}         the free use of a feature dialog
//   {"cmd":"buyFeature","point":"VIDEO_WALL"}       a purchase with gold or cash
//   {"cmd":"mysteryReward","type":0,"flagIndex":0,"is15Boundle":false}
//                                                   an item reached the reward area
//   {"cmd":"collectMystery"}                        the HUD takes and collects the next item
//   {"cmd":"redeem","id":2,"mail":"…"}              a cash-out request
// Placements are named as declared ("VIDEO_SHAKE") or by event tag ("ji_9").
void RegisterRulesAutomation();

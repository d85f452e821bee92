/*
 * Checks the disc selection screen in two parts. The drawing helpers are called with plain numbers
 * and compared with fixed results. The input tests write raw controller data, run an update and
 * look at the touches and state pointers that come out. Those live in globals and static members,
 * so the fixture clears the inputs and button flags before each input test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "launcher/input.h"
#include "launcher/screens/states.h"

namespace {

TEST(Drawing, AButtonFlashStickAndCovers) {
    // The flash rises between phases 1 and 2 (1.5 gives 127), holds 255 up to and including 3,
    // then drops at once to about half before it fades out towards 4.
    const struct {
        float phase;
        int transparency;
    } flash[] = {{0.5f, 0}, {1.5f, 127}, {2.0f, 255}, {3.0f, 255}, {3.01f, 126}, {3.99f, 1}};
    for (const auto& f : flash) EXPECT_EQ(CStateBase::AButtonFlashTransparency(f.phase), f.transparency) << f.phase;
    // The fraction is cut off, so 3.5 gives frame 3, but late phases do not follow the number: 11
    // gives 5 and 15 gives 0.
    EXPECT_EQ(CStateBase::StickFrame(15.0f), 0);
    EXPECT_EQ(CStateBase::StickFrame(0.2f), 0);
    EXPECT_EQ(CStateBase::StickFrame(3.5f), 3);
    EXPECT_EQ(CStateBase::StickFrame(11.0f), 5);
    float c[4][2];
    CStateBase::CoverCorners(0, 1.0f, c);  // side 0: the left cover large
    EXPECT_FLOAT_EQ(c[0][0], 69);
    EXPECT_FLOAT_EQ(c[2][1], 375);
    CStateBase::CoverCorners(1, 0.0f, c);  // and the right one small
    EXPECT_FLOAT_EQ(c[0][0], 319);
    EXPECT_FLOAT_EQ(c[1][0], 535);
    CStateBase::CoverCorners(0, 0.5f, c);
    EXPECT_FLOAT_EQ(c[0][0], 86);
    // The grey cover over the colour one: invisible when highlighted, truncated halfway.
    const struct {
        // The value is t times 255 with the fraction dropped: 0.999 gives 254.7 and so 254, and
        // full 255 is reached at 1.
        float t;
        int transparency;
    } grey[] = {{1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.999f, 254}};
    for (const auto& g : grey) EXPECT_EQ(CStateBase::GreyCoverTransparency(g.t), g.transparency) << g.t;
}

class VirtualController : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(inpControlers, 0, sizeof inpControlers);
        CStateBase::m_ButtonLeft_Pressed = CStateBase::m_ButtonRight_Pressed = 0;
        CStateBase::m_ButtonAction_Pressed = CStateBase::m_ButtonBack_Pressed = 0;
        CStateBase::m_ButtonLeft_Touched = CStateBase::m_ButtonRight_Touched = 0;
        CStateBase::m_ButtonAction_Touched = CStateBase::m_ButtonBack_Touched = 0;
    }
};

TEST_F(VirtualController, OnlyRisingEdgesAndStrictThresholds) {
    inpControlers[2].m_Axes[0][0] = 0.5f;  // exactly the threshold: not right
    gStateController.VControllerUpdate();
    EXPECT_FALSE(CStateBase::isRightTouched());
    inpControlers[2].m_Axes[0][0] = 0.51f;
    gStateController.VControllerUpdate();
    EXPECT_TRUE(CStateBase::isRightTouched());
    // Asking for a touch also uses it up, so a second question in the same frame gets no.
    EXPECT_FALSE(CStateBase::isRightTouched());
    gStateController.VControllerUpdate();  // still held
    EXPECT_FALSE(CStateBase::isRightTouched());
    // Another controller is used here than for the stick, as input from either one feeds the same
    // virtual buttons. The update also takes the touched bit out of the raw data.
    inpControlers[0].m_Buttons[INP_BTN_A] = INP2_BUTTONPRESSED | INP2_BUTTONTOUCHED;
    gStateController.VControllerUpdate();
    EXPECT_TRUE(CStateBase::isButtonActionTouched());
    EXPECT_FALSE(inpControlers[0].m_Buttons[INP_BTN_A] & INP2_BUTTONTOUCHED);
}

TEST_F(VirtualController, RightAndLeftInOneFrameOnlyRightActsAndASwitchClearsTouches) {
    CStateBase::m_pCurrentState = &StateDiscASelected;
    CStateBase::m_SelectionSide = 0.0f;
    inpControlers[0].m_Buttons[INP_BTN_RIGHT] = INP2_BUTTONPRESSED;
    inpControlers[0].m_Buttons[INP_BTN_LEFT] = INP2_BUTTONPRESSED;
    gStateController.DoUpdate(0.016f);  // A state consumes right and asks for B
    EXPECT_EQ(CStateBase::m_pNextStatetState, &StateDiscBSelected);
    // If the left touch outlived the switch, the B state could use it to ask for A again, and the
    // next state would not be null here.
    gStateController.DoUpdate(0.016f);  // the switch clears the pending left
    EXPECT_EQ(CStateBase::m_pCurrentState, &StateDiscBSelected);
    EXPECT_EQ(CStateBase::m_pNextStatetState, nullptr);
    EXPECT_GT(CStateBase::m_SelectionSide, 0.0f);
    // The current state is static and SetUp does not reset it, so the test puts it back itself.
    CStateBase::m_pCurrentState = nullptr;
}

}  // namespace

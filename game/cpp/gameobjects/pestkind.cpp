/*
 * Holds the fixed table of the eight pest kinds and the shared steps that each pest class calls.
 * pestKind looks a kind up by its exact base code and throws on any other code, while findPestKind
 * accepts any of a kind's eight colour codes. attachPicture, applyKind, setColor and showPicture
 * act only on the piece passed in, the kind's fields and the global media catalogue.
 */
#include "game/cpp/gameobjects/pestkind.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"

namespace tovak::vantrel {

namespace {

constexpr float HALF_PI = 1.5707964f;
// Short names for the two mobility values used in the table's mobility column.
constexpr uint32_t FIVE = MobileObject::DEFAULT_MOBILITY;
constexpr uint32_t SIX = MobileObject::ALL_MOBILITY;

const char* const ANT_HELP =
    "     Ant             \n                     \n     This pest can be\n     quite helpful.  \n"
    "It can climb around  \non the walls without \nfalling and it will  \ngo wherever you drag \n"
    "it.  It can push all \nother non-immobile   \npests around.        \nAs with all pests,   \n"
    "you will need to line\nthis one up with more\nof the same color, a \nspiderweb or a zapper";
const char* const LADYBUG_HELP =
    "     Ladybug         \n                     \n     This polka-dot  \n     pest can't fly  \n"
    "or cling to walls, so\nit will fall down if \nit's not supported.  \nIf it is supported,  \n"
    "you can drag it but  \nonly horizontally.   \n                     \nAs with all pests,   \n"
    "you will need to line\nthis one up with more\nof the same color, a \nspiderweb or a zapper";
const char* const COCKROACH_HELP =
    "     Cockroach       \n                     \n     Cockroaches are \n     uncooperative   \n"
    "little pests.  They  \nprefer to sit right  \nwhere they are.  The \nonly ways to move 'em\n"
    "are to push 'em or to\ncause them to fall.  \n                     \nAs with all pests,   \n"
    "you will need to line\nthis one up with more\nof the same color, a \nspiderweb or a zapper";
const char* const MOSQUITO_HELP =
    "     Mosquito        \n                     \n     Nobody likes a  \n     mosquito.  This \n"
    "pest can fly, so it  \ndoesn't fall down. It\nwon't let you move it\nby dragging either.  \n"
    "You have to shove it \naround to move it.   \n                     \nAs with all pests,   \n"
    "you will need to line\nthis one up with more\nof the same color, a \nspiderweb or a zapper";
const char* const BEE_HELP =
    "     Bee             \n                     \n     Bees fly where  \n     the bee buttons \n"
    "send them.  A go     \nbutton moves every   \nbee one cell ahead;  \nthe turn buttons turn\n"
    "them.  Bees obey the \nredirector arrows.   \n                     \nAs with all pests,   \n"
    "you will need to line\nthis one up with more\nof the same color, a \nspiderweb or a zapper";
const char* const CATERPILLAR_HELP =
    "     Caterpillar     \n                     \n     This species of \n     pest is not very\n"
    "smart.  It won't move\non its own unless it \nends up on top of a  \nredirector arrow.    \n"
    "After that, it bindly\ntries to move in that\ndirection forever.   \nAs with all pests,   \n"
    "you will need to line\nthis one up with more\nof the same color, a \nspiderweb or a zapper";
const char* const SNAIL_HELP =
    "     Snail           \n                     \n     Snails can cling\n     to walls, so    \n"
    "they won't fall down.\nYou can drag them but\nthey keep moving     \nuntil they hit an    \n"
    "obstacle.  You can't \ndrag a snail if      \nanother is moving.   \nAs with all pests,   \n"
    "you will need to line\nthis one up with more\nof the same color, a \nspiderweb or a zapper";
const char* const GRUB_HELP =
    "     Dumb Lazy Grub  \n                     \n     This pest might \n     as well be just \n"
    "a wall.  It can't be \nmoved at all, even by\nboulders.  If it's in\nthe way, you'll just \n"
    "have to eliminate it \nbefore you can pass. \n                     \nYou will need to line\n"
    "other pests of the   \nsame color up with   \nthis one.            ";

// Fields follow PestKind's order: base code, title, level, mobility, rotates with board,
// redirectable, heading angle, extra rotation, frame count, target frame, frame rate, dying rate
// and help. Base codes step by 8, so each kind's codes base to base + 7 never overlap. The
// caterpillar's -1 means it has no rest frame.
const PestKind KINDS[] = {
    {94, "Ant", 70, SIX, false, false, HALF_PI, -HALF_PI, 8, 0, 40.0f, 60.0f, ANT_HELP},
    {102, "Ladybug", 10, FIVE, true, false, 0.0f, 0.0f, 4, 0, 20.0f, 0.0f, LADYBUG_HELP},
    {110, "Cockroach", 10, SIX, true, false, 0.0f, 0.0f, 1, 0, 1.0f, 0.0f, COCKROACH_HELP},
    {118, "Mosquito", 20, SIX, true, false, 0.0f, 0.0f, 4, 0, 30.0f, 40.0f, MOSQUITO_HELP},
    {126, "Bee", 80, SIX, false, true, HALF_PI, -HALF_PI, 8, 0, 40.0f, 60.0f, BEE_HELP},
    {134, "Caterpillar", 50, SIX, false, true, 0.0f, 0.0f, 7, -1, 25.0f, 0.0f, CATERPILLAR_HELP},
    {142, "Snail", 50, SIX, false, true, -HALF_PI, HALF_PI, 6, 0, 10.0f, 0.0f, SNAIL_HELP},
    {150, "Dumb Lazy Grub", 10000, FIVE, true, false, 0.0f, 0.0f, 3, 0, 1.0f, 0.0f, GRUB_HELP},
};

}  // namespace

// Matches base codes only, so pestKind(103) throws even though 103 is a ladybug colour.
const PestKind& pestKind(int baseCode) {
    for (const PestKind& k : KINDS) {
        if (k.baseCode == baseCode) {
            return k;
        }
    }
    throw InvalidArgumentException(formatString("no pest kind with code %d", baseCode));
}

const PestKind* findPestKind(int typeCode) {
    for (const PestKind& k : KINDS) {
        // For example, 131 falls in 126 to 133 and gives the bee. Codes 93 and 158 lie outside
        // every range and give null.
        if (typeCode >= k.baseCode && typeCode < k.baseCode + 8) {
            return &k;
        }
    }
    return nullptr;
}

namespace pest {

void attachPicture(MediaObject& self, GameBoard* board, const BoardPoint& position) {
    // The piece gets a new instance of its own picture shader rather than a shared one.
    self.attachPicture(board, position, self.pictureShaderInstance());
}

void applyKind(MobileObject& self, const PestKind& kind) {
    self.mFrameCount = kind.frameCount;
    self.mTargetFrame = kind.targetFrame;
    self.mFrameRate = kind.frameRate;
    // All three angles start equal, so no turn is in progress after attach.
    self.mStupidInfo.mAngleFrom = self.mStupidInfo.mAngle = self.mStupidInfo.mAngleTo = kind.headingAngle;
    self.mExtraRotation = kind.extraRotation;
    self.mStupidInfo.mFollowsRedirectors = kind.redirectable;
    // This only sets the flag and never clears it, so a piece that already has it keeps it.
    if (kind.rotatesWithBoard) {
        self.mFlags |= GameObject::ROTATES_WITH_BOARD;
    }
    self.setCollidable(true);
    self.setLevels(kind.level);
    self.mMobility = kind.mobility;
}

void setColor(MediaObject& self, const PestKind& kind, int colour) {
    // The same colour or a value outside 0 to 7 returns before any change. For example, colour 8
    // leaves the type code and shader as they were.
    if (colour == self.mColor || colour < 0 || colour > 7) {
        return;
    }
    self.mColor = colour;
    // The type code becomes base plus colour, so a ladybug in colour 5 becomes 107.
    self.setType(kind.baseCode + colour);
    // The shader is fetched after the type change. If it is null, the old shader stays, but the
    // frame is still re-picked.
    ref<engine::video::shader::IndirectShader> shader = self.pictureShaderInstance();
    if (shader) {
        self.setShader(shader);
    }
    self.updateAnimationFrame();
}

void showPicture(Item& item, const PestKind& kind, int pictureIndex) {
    // Without a media catalogue, nothing is shown.
    if (!g_media) {
        return;
    }
    auto found = g_media->mItemFrames.find(kind.baseCode);
    // Frame lists are keyed by base code, so all eight colours share one list. An index outside
    // it, such as 3 on a list of three, is ignored.
    if (found == g_media->mItemFrames.end() || pictureIndex < 0 || size_t(pictureIndex) >= found->second.size()) {
        return;
    }
    item.setFrameTexture(found->second[size_t(pictureIndex)]);
}

}  // namespace pest
}  // namespace tovak::vantrel

// What the MIDI export writes is held to the bytes it had when the table below was written: the
// export's speed work must leave every event, delta time and track where it was. The scores are
// those the export benchmarks time: the long one-track file of sixteenths and the real files,
// opened as the program opens them, the real files also imported with every staff playing its
// own track, and the generated grand staff; each written in the three layouts. A change made on
// purpose to what the export writes rewrites the table from the values the failures print.
#include "midi/MidiExport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "OpeningMidiScore.h"
#include "SmfBuilder.h"
#include "midi/MidiImport.h"
#include "score/ScoreBuilder.h"
#include "support/FileBytes.h"
#include "support/GrandStaffScore.h"
#include "support/RealMidiFolders.h"

namespace {

// The exported file's size and hash, by score and layout ("name/kind").
struct Exported {
    // The length is kept beside the hash so that a failure tells a file that grew or shrank from
    // one whose bytes changed within the same length.
    size_t size;
    // The value of fnv1a over the whole file, header included, so a change to a single delta time
    // or velocity shows even when the length stays the same.
    uint64_t hash;
};
// The key is the score's name, a slash and the layout number, and each score has three rows. Real
// files appear twice, under "opened/" and "imported/", because the two ways in give different
// tracks: 5432gone_redfarn.mid in layout 1 is 10730 bytes both ways, yet the hashes differ. In
// layout 2 that file has the same row both ways. Rows are found by key, so their order here does
// not matter, and a row whose score is not exported in a run is simply not looked up.
const std::map<std::string, Exported> kExported = {
    {"grand-staff-600/1", {44216, 0x0287b4b12450f0a0ull}},
    {"grand-staff-600/2", {52, 0xbe51f467e713414cull}},
    {"grand-staff-600/3", {45782, 0x14a7b55a72d3cabcull}},
    {"imported/5432gone_redfarn.mid/1", {10730, 0xbaee60804eca2715ull}},
    {"imported/5432gone_redfarn.mid/2", {67, 0x3d876fb7ead04be0ull}},
    {"imported/5432gone_redfarn.mid/3", {11762, 0x4102f83be1f08fc2ull}},
    {"imported/be_sharp_bw_redfarn.mid/1", {30014, 0x6806da1957d71c6eull}},
    {"imported/be_sharp_bw_redfarn.mid/2", {185, 0x86dca3b2c737f9e6ull}},
    {"imported/be_sharp_bw_redfarn.mid/3", {31316, 0x679d685322358fa8ull}},
    {"imported/boogi_marabi_redfarn.mid/1", {26444, 0xefcfb4c84eced760ull}},
    {"imported/boogi_marabi_redfarn.mid/2", {66, 0xce387ec33dfcb1a5ull}},
    {"imported/boogi_marabi_redfarn.mid/3", {28201, 0xdf8a3f02ab2b5fbeull}},
    {"imported/busy_schedule.mid/1", {27187, 0xb7dce59ee9652817ull}},
    {"imported/busy_schedule.mid/2", {52, 0xfeff51113d695b7cull}},
    {"imported/busy_schedule.mid/3", {29175, 0x991858c2ca39d4a0ull}},
    {"imported/careless_perc_redfarn.mid/1", {14597, 0x563fe377ac276d93ull}},
    {"imported/careless_perc_redfarn.mid/2", {58, 0xd55f8eead3305bd8ull}},
    {"imported/careless_perc_redfarn.mid/3", {15435, 0xb6ab14999f11ae44ull}},
    {"imported/chemistry_lab.mid/1", {13824, 0x0680d417ed92f04cull}},
    {"imported/chemistry_lab.mid/2", {52, 0x2242a1b8b8791549ull}},
    {"imported/chemistry_lab.mid/3", {15293, 0x5f2d9adad8d1fc99ull}},
    {"imported/chuggachugga.mid/1", {13235, 0xd00de2999d065bb3ull}},
    {"imported/chuggachugga.mid/2", {76, 0x40b6fa34772e7c70ull}},
    {"imported/chuggachugga.mid/3", {14314, 0x298b540ad03ba975ull}},
    {"imported/city_blues_redfarn.mid/1", {16430, 0xd8eabe772351a3cfull}},
    {"imported/city_blues_redfarn.mid/2", {58, 0x6fd6ec9c328691bdull}},
    {"imported/city_blues_redfarn.mid/3", {17417, 0x9412e286c1d17678ull}},
    {"imported/coconut_run2.mid/1", {7959, 0x4aa62825f0754e97ull}},
    {"imported/coconut_run2.mid/2", {52, 0x250fcf6af11bfa4eull}},
    {"imported/coconut_run2.mid/3", {9074, 0x95c7f099e482fe3cull}},
    {"imported/flying_scotsman.mid/1", {19654, 0x5ea78be4fced7449ull}},
    {"imported/flying_scotsman.mid/2", {52, 0x224ea9bf44c66d40ull}},
    {"imported/flying_scotsman.mid/3", {21283, 0x6df50be2f70d16aaull}},
    {"imported/harp_harmony.mid/1", {18304, 0x09a2c07d031076deull}},
    {"imported/harp_harmony.mid/2", {52, 0xfa92f4e788c1ac31ull}},
    {"imported/harp_harmony.mid/3", {19448, 0xee84df1e6f26ed96ull}},
    {"imported/keep_on_rolling.mid/1", {54473, 0x82a4ddc46ed1a03full}},
    {"imported/keep_on_rolling.mid/2", {52, 0x9563ceda8c84ce32ull}},
    {"imported/keep_on_rolling.mid/3", {57852, 0x181daed4295adf55ull}},
    {"imported/linns_basket.mid/1", {39533, 0x9f3a53534fc0f0dcull}},
    {"imported/linns_basket.mid/2", {52, 0xf1995ff24b477610ull}},
    {"imported/linns_basket.mid/3", {41135, 0xb14baf6217706546ull}},
    {"imported/midnight_snow_run.mid/1", {20921, 0x29422d32f50856f4ull}},
    {"imported/midnight_snow_run.mid/2", {504, 0x2d9e22965a13b788ull}},
    {"imported/midnight_snow_run.mid/3", {22568, 0xc37da9b0216f548cull}},
    {"imported/mighty_giant_run.mid/1", {19634, 0x62d5d54f995571c1ull}},
    {"imported/mighty_giant_run.mid/2", {52, 0x5caf7566700835e4ull}},
    {"imported/mighty_giant_run.mid/3", {21814, 0x88366d18ec9a103full}},
    {"imported/modern_motion.mid/1", {29563, 0x2ac65ed002b3b7f9ull}},
    {"imported/modern_motion.mid/2", {52, 0x7e8aa56f2ed63645ull}},
    {"imported/modern_motion.mid/3", {31025, 0x79153207f465e483ull}},
    {"imported/moo_redfarn.mid/1", {21833, 0xcb021cd3e37745ffull}},
    {"imported/moo_redfarn.mid/2", {58, 0x21cb65699441cab2ull}},
    {"imported/moo_redfarn.mid/3", {23240, 0x88a267f7989e1701ull}},
    {"imported/mosey_along_redfarn.mid/1", {20241, 0xa695605b8494e954ull}},
    {"imported/mosey_along_redfarn.mid/2", {67, 0xcdcc049464f42d18ull}},
    {"imported/mosey_along_redfarn.mid/3", {21585, 0x1236034a8616f3e9ull}},
    {"imported/music000.mid/1", {176005, 0x19d8debaa9fe204bull}},
    {"imported/music000.mid/2", {58, 0x7f45e16e1baae3d5ull}},
    {"imported/music000.mid/3", {184517, 0x97b5a1b8e40a651eull}},
    {"imported/music001.mid/1", {201431, 0x643d7a7ff3c702d7ull}},
    {"imported/music001.mid/2", {58, 0xbbf2bead1f621d75ull}},
    {"imported/music001.mid/3", {210376, 0x050f65fddb972767ull}},
    {"imported/music002.mid/1", {216387, 0x74006720877aac15ull}},
    {"imported/music002.mid/2", {58, 0x2e4ee6d616660067ull}},
    {"imported/music002.mid/3", {223259, 0x7401774aa447874dull}},
    {"imported/music003.mid/1", {119732, 0xb93814f479812cd7ull}},
    {"imported/music003.mid/2", {58, 0x24e2fff7b5ffaaf4ull}},
    {"imported/music003.mid/3", {124912, 0x567fab3f6917c83aull}},
    {"imported/music004.mid/1", {98726, 0x5c7d05ea12d44364ull}},
    {"imported/music004.mid/2", {58, 0xf15d48dcde540d99ull}},
    {"imported/music004.mid/3", {102335, 0x282cd7711a7ff2edull}},
    {"imported/music005.mid/1", {216885, 0x10865948d0b4338aull}},
    {"imported/music005.mid/2", {58, 0x49f8bb5d937ef9ddull}},
    {"imported/music005.mid/3", {221571, 0x8c153e4b3adc5b44ull}},
    {"imported/music006.mid/1", {108629, 0xb78b59fa1c70e109ull}},
    {"imported/music006.mid/2", {58, 0xfe75e9244c9fc958ull}},
    {"imported/music006.mid/3", {111845, 0x4f6008957f5e6920ull}},
    {"imported/music007.mid/1", {174373, 0x40a3492638e70f18ull}},
    {"imported/music007.mid/2", {58, 0xa8e17c17d8eb2e79ull}},
    {"imported/music007.mid/3", {183156, 0x9a1655a4b0b9f4dfull}},
    {"imported/music008.mid/1", {154512, 0x05dbb7a4a8d1bfa6ull}},
    {"imported/music008.mid/2", {58, 0xa7051e6bf5e80bbdull}},
    {"imported/music008.mid/3", {156207, 0xd1d7b94d31de7a53ull}},
    {"imported/music009.mid/1", {221864, 0x62e06f065605a79eull}},
    {"imported/music009.mid/2", {58, 0xf902282036b87c1cull}},
    {"imported/music009.mid/3", {227530, 0x43e5ee0ff232b18eull}},
    {"imported/no_work_song_redfarn.mid/1", {29886, 0xcd3e36343222179cull}},
    {"imported/no_work_song_redfarn.mid/2", {58, 0x9b00424d73c120dbull}},
    {"imported/no_work_song_redfarn.mid/3", {31266, 0xedd9b87bcafc9ca8ull}},
    {"imported/relax_song.mid/1", {38362, 0x1f5c789722a6b8b6ull}},
    {"imported/relax_song.mid/2", {52, 0x52a6e156d3508f0dull}},
    {"imported/relax_song.mid/3", {40641, 0x8cd8895c228130a0ull}},
    {"imported/run_for_your_life.mid/1", {38986, 0x137db978f76db429ull}},
    {"imported/run_for_your_life.mid/2", {52, 0x8b95952091776e32ull}},
    {"imported/run_for_your_life.mid/3", {42181, 0x81225e0e1f0c1044ull}},
    {"imported/say_what_redfarn.mid/1", {18433, 0x8083fb6cfc846100ull}},
    {"imported/say_what_redfarn.mid/2", {66, 0x37e17dc3cfe2a597ull}},
    {"imported/say_what_redfarn.mid/3", {19828, 0x28c187793b6112fbull}},
    {"imported/slow_neasy_redfarn.mid/1", {15042, 0xc53f11c66cf6c8e7ull}},
    {"imported/slow_neasy_redfarn.mid/2", {58, 0xf196d07cdd92c891ull}},
    {"imported/slow_neasy_redfarn.mid/3", {16338, 0x1ba83cad95159c64ull}},
    {"imported/the_fast_route.mid/1", {29664, 0x05f72732e8b4875eull}},
    {"imported/the_fast_route.mid/2", {52, 0xf0bd949445c728e7ull}},
    {"imported/the_fast_route.mid/3", {30929, 0x0acb1ecf82230197ull}},
    {"imported/the_hobo_redfarn.mid/1", {23918, 0x531f9c80bb9d17a9ull}},
    {"imported/the_hobo_redfarn.mid/2", {58, 0xcc174fd66db2996cull}},
    {"imported/the_hobo_redfarn.mid/3", {25428, 0x7dc0388c3595fae3ull}},
    {"imported/train_filled_with_cash.mid/1", {7745, 0x3913edc3e6ebf858ull}},
    {"imported/train_filled_with_cash.mid/2", {52, 0xe1294b6c65863a26ull}},
    {"imported/train_filled_with_cash.mid/3", {7977, 0xd66700b1ec11915bull}},
    {"imported/ttsong_iii_imuh3.mid/1", {15404, 0x9733fd31d9e2b7aaull}},
    {"imported/ttsong_iii_imuh3.mid/2", {70, 0x9df52c991c7c27f9ull}},
    {"imported/ttsong_iii_imuh3.mid/3", {15773, 0x4e5454d1dcb3962full}},
    {"imported/ttsong_iv_imuh3.mid/1", {20082, 0xcb20e874beca0ef9ull}},
    {"imported/ttsong_iv_imuh3.mid/2", {52, 0x12d3273fe97f1b3dull}},
    {"imported/ttsong_iv_imuh3.mid/3", {20529, 0x7f8b41a26209f3a5ull}},
    {"imported/tttheme2.mid/1", {44808, 0xb4e5c6465e86dee8ull}},
    {"imported/tttheme2.mid/2", {52, 0x0b3b1e449d9bad38ull}},
    {"imported/tttheme2.mid/3", {46864, 0x90696f2a94f482bdull}},
    {"imported/ultimate_run.mid/1", {9791, 0x868e0d4cadce0c38ull}},
    {"imported/ultimate_run.mid/2", {52, 0x04a9ed8d786dbb99ull}},
    {"imported/ultimate_run.mid/3", {10639, 0x8d1cedb177fc6826ull}},
    {"imported/wood_whistles.mid/1", {14120, 0x208e9a16f0299fd9ull}},
    {"imported/wood_whistles.mid/2", {52, 0x4bc2fa369e98ac6cull}},
    {"imported/wood_whistles.mid/3", {15121, 0xd87dbe082d1f5d88ull}},
    {"long-track-40000/1", {320317, 0x525ca090c1bb5b8cull}},
    {"long-track-40000/2", {53, 0x3e2b26b4c61faa29ull}},
    {"long-track-40000/3", {320776, 0x9af6f7ce7615781aull}},
    {"long-track-5000/1", {40102, 0x88a8f33102eb8f97ull}},
    {"long-track-5000/2", {52, 0x0a955e77391cb47bull}},
    {"long-track-5000/3", {40179, 0x23faca5195039881ull}},
    {"opened/5432gone_redfarn.mid/1", {10730, 0xcb62c11fd9e89404ull}},
    {"opened/5432gone_redfarn.mid/2", {67, 0x3d876fb7ead04be0ull}},
    {"opened/5432gone_redfarn.mid/3", {11787, 0x7e21ab317efbf7fcull}},
    {"opened/be_sharp_bw_redfarn.mid/1", {30044, 0x46e2d732bbe6b8c2ull}},
    {"opened/be_sharp_bw_redfarn.mid/2", {185, 0x86dca3b2c737f9e6ull}},
    {"opened/be_sharp_bw_redfarn.mid/3", {31498, 0x9409c84069a0813dull}},
    {"opened/boogi_marabi_redfarn.mid/1", {26453, 0x503cfdfc9b84af64ull}},
    {"opened/boogi_marabi_redfarn.mid/2", {66, 0xce387ec33dfcb1a5ull}},
    {"opened/boogi_marabi_redfarn.mid/3", {28228, 0x644bd709aee39775ull}},
    {"opened/busy_schedule.mid/1", {27130, 0x1c360a6ca1e2c5e4ull}},
    {"opened/busy_schedule.mid/2", {52, 0xfeff51113d695b7cull}},
    {"opened/busy_schedule.mid/3", {29158, 0xe95f1aaabc253fabull}},
    {"opened/careless_perc_redfarn.mid/1", {14642, 0xe1f4d62327a50804ull}},
    {"opened/careless_perc_redfarn.mid/2", {58, 0xd55f8eead3305bd8ull}},
    {"opened/careless_perc_redfarn.mid/3", {15625, 0xd57c85954d82b068ull}},
    {"opened/chemistry_lab.mid/1", {13816, 0x50d69079c8f055edull}},
    {"opened/chemistry_lab.mid/2", {52, 0x2242a1b8b8791549ull}},
    {"opened/chemistry_lab.mid/3", {15348, 0x5bcb290d4fedfbffull}},
    {"opened/chuggachugga.mid/1", {13246, 0xd26ad76d9ca66f1bull}},
    {"opened/chuggachugga.mid/2", {76, 0x40b6fa34772e7c70ull}},
    {"opened/chuggachugga.mid/3", {14360, 0x3e0604fee45a54b5ull}},
    {"opened/city_blues_redfarn.mid/1", {16461, 0x6c439e5e80703a2aull}},
    {"opened/city_blues_redfarn.mid/2", {58, 0x6fd6ec9c328691bdull}},
    {"opened/city_blues_redfarn.mid/3", {17508, 0x8cbe1b7ef27ea190ull}},
    {"opened/coconut_run2.mid/1", {7954, 0xe397784f43332b75ull}},
    {"opened/coconut_run2.mid/2", {52, 0x250fcf6af11bfa4eull}},
    {"opened/coconut_run2.mid/3", {9158, 0xdfa59e884b1ef2b7ull}},
    {"opened/flying_scotsman.mid/1", {19664, 0x299946765b20830dull}},
    {"opened/flying_scotsman.mid/2", {52, 0x224ea9bf44c66d40ull}},
    {"opened/flying_scotsman.mid/3", {21318, 0x5498eae7b75eb21bull}},
    {"opened/harp_harmony.mid/1", {18289, 0xefbec252b3f15265ull}},
    {"opened/harp_harmony.mid/2", {52, 0xfa92f4e788c1ac31ull}},
    {"opened/harp_harmony.mid/3", {19456, 0x236b632ac9752818ull}},
    {"opened/keep_on_rolling.mid/1", {53568, 0xf252400862a51840ull}},
    {"opened/keep_on_rolling.mid/2", {52, 0x9563ceda8c84ce32ull}},
    {"opened/keep_on_rolling.mid/3", {57002, 0xfbeff71ea3f5b316ull}},
    {"opened/linns_basket.mid/1", {39519, 0x9a8df254b7bc6043ull}},
    {"opened/linns_basket.mid/2", {52, 0xf1995ff24b477610ull}},
    {"opened/linns_basket.mid/3", {41161, 0xc79b5a2284b5a6f6ull}},
    {"opened/midnight_snow_run.mid/1", {20919, 0x21f6c65fcc65c727ull}},
    {"opened/midnight_snow_run.mid/2", {504, 0x2d9e22965a13b788ull}},
    {"opened/midnight_snow_run.mid/3", {22620, 0xbe203c7a9fb2b80cull}},
    {"opened/mighty_giant_run.mid/1", {19630, 0xa2e7ae8c2a4ef0cfull}},
    {"opened/mighty_giant_run.mid/2", {52, 0x5caf7566700835e4ull}},
    {"opened/mighty_giant_run.mid/3", {21898, 0x512ec5c7e89619beull}},
    {"opened/modern_motion.mid/1", {29462, 0x37969a63aaa61035ull}},
    {"opened/modern_motion.mid/2", {52, 0x7e8aa56f2ed63645ull}},
    {"opened/modern_motion.mid/3", {31209, 0xedb3d0541a0f617full}},
    {"opened/moo_redfarn.mid/1", {21829, 0x705f0cf890c69136ull}},
    {"opened/moo_redfarn.mid/2", {58, 0x21cb65699441cab2ull}},
    {"opened/moo_redfarn.mid/3", {23266, 0x6049d3b7ab2c1bccull}},
    {"opened/mosey_along_redfarn.mid/1", {20235, 0x2e48f00ef3f992ceull}},
    {"opened/mosey_along_redfarn.mid/2", {67, 0xcdcc049464f42d18ull}},
    {"opened/mosey_along_redfarn.mid/3", {21596, 0xa42be8a41cfbc94cull}},
    {"opened/music000.mid/1", {176007, 0xcdeb10ed8c96fc38ull}},
    {"opened/music000.mid/2", {58, 0x7f45e16e1baae3d5ull}},
    {"opened/music000.mid/3", {184605, 0x08f2dc6654f3e914ull}},
    {"opened/music001.mid/1", {201435, 0x7a1ab68805257034ull}},
    {"opened/music001.mid/2", {58, 0xbbf2bead1f621d75ull}},
    {"opened/music001.mid/3", {210443, 0x990fd1f16ee3276cull}},
    {"opened/music002.mid/1", {216389, 0x9c18ba647ed5889full}},
    {"opened/music002.mid/2", {58, 0x2e4ee6d616660067ull}},
    {"opened/music002.mid/3", {223358, 0x1d05286e72797fc8ull}},
    {"opened/music003.mid/1", {119772, 0x966b83d709d33168ull}},
    {"opened/music003.mid/2", {58, 0x24e2fff7b5ffaaf4ull}},
    {"opened/music003.mid/3", {125107, 0xbf07c7d424a14cbcull}},
    {"opened/music004.mid/1", {98767, 0xe040f3cd4856d869ull}},
    {"opened/music004.mid/2", {58, 0xf15d48dcde540d99ull}},
    {"opened/music004.mid/3", {102902, 0x18494400f40d5edbull}},
    {"opened/music005.mid/1", {216895, 0xf6121349c46d23caull}},
    {"opened/music005.mid/2", {58, 0x49f8bb5d937ef9ddull}},
    {"opened/music005.mid/3", {221599, 0x1552193055816b90ull}},
    {"opened/music006.mid/1", {108631, 0x1eb1872ae9352282ull}},
    {"opened/music006.mid/2", {58, 0xfe75e9244c9fc958ull}},
    {"opened/music006.mid/3", {111856, 0x6ea8188525263380ull}},
    {"opened/music007.mid/1", {174451, 0x96db0e05696966c3ull}},
    {"opened/music007.mid/2", {58, 0xa8e17c17d8eb2e79ull}},
    {"opened/music007.mid/3", {184340, 0x2bcecf93603ef5caull}},
    {"opened/music008.mid/1", {154512, 0x6101437861e694c9ull}},
    {"opened/music008.mid/2", {58, 0xa7051e6bf5e80bbdull}},
    {"opened/music008.mid/3", {156199, 0x2b9716de1f2b14a6ull}},
    {"opened/music009.mid/1", {221869, 0x8ea609de020bb63full}},
    {"opened/music009.mid/2", {58, 0xf902282036b87c1cull}},
    {"opened/music009.mid/3", {227564, 0x0785ac92c8319e20ull}},
    {"opened/no_work_song_redfarn.mid/1", {28997, 0xb4527dedd23be1c4ull}},
    {"opened/no_work_song_redfarn.mid/2", {58, 0x9b00424d73c120dbull}},
    {"opened/no_work_song_redfarn.mid/3", {30638, 0xd68465313e758775ull}},
    {"opened/relax_song.mid/1", {38356, 0x3a113fbafe627f97ull}},
    {"opened/relax_song.mid/2", {52, 0x52a6e156d3508f0dull}},
    {"opened/relax_song.mid/3", {40683, 0x20acd8cbefb6e78aull}},
    {"opened/run_for_your_life.mid/1", {38982, 0x1c8dc4d0a5275c18ull}},
    {"opened/run_for_your_life.mid/2", {52, 0x8b95952091776e32ull}},
    {"opened/run_for_your_life.mid/3", {42202, 0x790f1f8c3592483aull}},
    {"opened/say_what_redfarn.mid/1", {18464, 0x141af22698eb683cull}},
    {"opened/say_what_redfarn.mid/2", {66, 0x37e17dc3cfe2a597ull}},
    {"opened/say_what_redfarn.mid/3", {20134, 0xd0a4305d21d9526bull}},
    {"opened/slow_neasy_redfarn.mid/1", {15048, 0x8dced8914a0d65ecull}},
    {"opened/slow_neasy_redfarn.mid/2", {58, 0xf196d07cdd92c891ull}},
    {"opened/slow_neasy_redfarn.mid/3", {16356, 0x24d23367040bfa0cull}},
    {"opened/the_fast_route.mid/1", {29701, 0x7a3dbf96c4cdc0a5ull}},
    {"opened/the_fast_route.mid/2", {52, 0xf0bd949445c728e7ull}},
    {"opened/the_fast_route.mid/3", {31146, 0xc6e3d6c1e1496fccull}},
    {"opened/the_hobo_redfarn.mid/1", {23958, 0x3ffdd537529a85a7ull}},
    {"opened/the_hobo_redfarn.mid/2", {58, 0xcc174fd66db2996cull}},
    {"opened/the_hobo_redfarn.mid/3", {25657, 0x8a548940cdeeee75ull}},
    {"opened/train_filled_with_cash.mid/1", {7776, 0xb9515cc06eee46caull}},
    {"opened/train_filled_with_cash.mid/2", {52, 0xe1294b6c65863a26ull}},
    {"opened/train_filled_with_cash.mid/3", {8093, 0x5fc808b0d7ceac9eull}},
    {"opened/ttsong_iii_imuh3.mid/1", {15418, 0x73d89effda38041full}},
    {"opened/ttsong_iii_imuh3.mid/2", {70, 0x9df52c991c7c27f9ull}},
    {"opened/ttsong_iii_imuh3.mid/3", {15797, 0x2f95469b423f2c15ull}},
    {"opened/ttsong_iv_imuh3.mid/1", {20085, 0x3b7b71d4de19b953ull}},
    {"opened/ttsong_iv_imuh3.mid/2", {52, 0x12d3273fe97f1b3dull}},
    {"opened/ttsong_iv_imuh3.mid/3", {20573, 0x390db91f09ccb6baull}},
    {"opened/tttheme2.mid/1", {44824, 0x8298470976887bb3ull}},
    {"opened/tttheme2.mid/2", {52, 0x0b3b1e449d9bad38ull}},
    {"opened/tttheme2.mid/3", {46968, 0x4c0ee9611c0e9660ull}},
    {"opened/ultimate_run.mid/1", {9784, 0xd2c8fcb259123ffcull}},
    {"opened/ultimate_run.mid/2", {52, 0x04a9ed8d786dbb99ull}},
    {"opened/ultimate_run.mid/3", {10685, 0x1d74133694ec65cfull}},
    {"opened/wood_whistles.mid/1", {14095, 0xbd32a2937838a7e9ull}},
    {"opened/wood_whistles.mid/2", {52, 0x4bc2fa369e98ac6cull}},
    {"opened/wood_whistles.mid/3", {15121, 0x2dccb039715f374bull}},
};

// One track on channel 1 of `notes` sixteenths climbing by fourths, as the benchmark writes it.
Bytes long_track(int notes)
{
    // Each note is struck with no delay after the last release and let go 120 ticks later, so the
    // notes follow one another without gap or overlap.
    SmfTrack t;
    // The step of 5 and the range of 36 share no factor, so all 36 pitches from 48 to 83 come up
    // before one repeats: 48, 53, 58 and so on to 83 at i = 7, then 40 % 36 = 4 gives 52. The
    // release has to compute the same pitch as the strike, or the note would be left sounding.
    // Changing any number here changes the exported bytes and so the long-track rows.
    for (int i = 0; i < notes; i++) t.on(0, 0, 48 + (i * 5) % 36, 90).off(120, 0, 48 + (i * 5) % 36);
    // With 480 ticks to the quarter note, the 120 ticks of each note are a sixteenth.
    return smf(1, 480, {t.end()});
}

// Gives the tests two ways to get a score from a MIDI file, and one check that exports it and
// compares the result with the table. The current document is shared state: `doc` equal to
// `before` means that nothing opened here is in force, and both ways in return to that state
// before they start. A document got from opened() or imported() is therefore good only until the
// next call of either, and has to be exported first.
class ExportedBytes : public OpeningMidiScore {
protected:
    // Opens `path` as the program opens a MIDI file (null when it does not open).
    Document* opened(const std::string& path)
    {
        // Only a document opened since is destroyed here; `before` is not this method's to
        // destroy.
        if (doc != before) destroy_document(doc);
        // Without this `doc` would still point to the destroyed document, and the comparison after
        // loading could not tell a newly opened one from the old.
        doc = before;
        // The loader hands its document over through `doc`, not through its result, so both are
        // looked at: a result of 1 with `doc` unchanged still counts as not opened.
        if (load_midi_document(path.c_str()) != 1 || doc == before) return nullptr;
        // The pointer returned is `doc` itself, so the caller does not own it.
        return doc;
    }
    // Imports `path` into a score of one staff, every staff then playing its own track.
    Document* imported(const std::string& path)
    {
        // The score builder becomes the current document: the one opened before goes first.
        if (doc != before) destroy_document(doc);
        // Leaves no pointer to the destroyed document behind while the builder below takes its
        // place.
        doc = before;
        // The builder is kept in the fixture, not in a local variable, because the caller exports
        // its document after this method has returned.
        imports.emplace_back(new ScoreBuilder(1, 1));
        // The reference is to the builder on the heap, so it stays good even if the vector moves
        // its pointers when it grows.
        ScoreBuilder& s = *imports.back();
        s.clef(1, 1, 1);
        // On failure the builder stays in `imports` and is freed with the others; the null result
        // makes expect_exported fail under this score's name.
        if (importer_midi(s.d, path.c_str()) != 1) return nullptr;
        // Instruments count from 1, and tot_ins is read after the import, so staves the import
        // added are covered too. The mask clears the two lowest bits of in_roll and keeps the
        // rest: 7 becomes 4, and 4 stays 4. Leaving those bits set would export something other
        // than each staff's own track, and the "imported/" rows would no longer match.
        for (short n = 1; n <= s.d->tot_ins; n++) s.d->ins[n].in_roll &= ~3;
        // The document still belongs to the builder in `imports` and goes when that vector is
        // cleared.
        return s.d;
    }
    // Exports `d` in each layout and holds each file to the table.
    void expect_exported(const std::string& name, Document* d)
    {
        // Puts the score's name on each failure below, including the null check, which would
        // otherwise not say which file did not open.
        SCOPED_TRACE(name);
        // Both opened() and imported() report failure as null. The assertion leaves this method
        // only, so the calling test goes on to its next score.
        ASSERT_NE(d, nullptr);
        // The layouts are numbered 1 to 3, and the same number ends the table's key.
        for (short kind = 1; kind <= 3; kind++) {
            // For example "opened/busy_schedule.mid/2".
            const std::string key = name + "/" + std::to_string(kind);
            // The same file is written over for each layout and score, so it must be read back
            // before the next export.
            const std::string out = folder / "exported.mid";
            // Set to null for each layout, so that a reason left by an earlier export cannot be
            // printed for this one.
            const char* why = nullptr;
            // This has to end the method: after a failed export the file could still hold the
            // bytes of the layout before, and those would be compared with the wrong row. An
            // export may fail without giving a reason, so a null `why` is printed as an empty
            // string.
            ASSERT_EQ(exporter_midi_document(d, out.c_str(), kind, &why), 1) << key << ": " << (why ? why : "");
            const std::vector<unsigned char> file = read_all(out);
            // Built from a range, not from a C string, because a MIDI file holds zero bytes and
            // would otherwise be cut at the first of them.
            const std::string bytes(file.begin(), file.end());
            // Holds one row of the table as text. The longest key there now, that of
            // train_filled_with_cash.mid when imported, has 37 characters and with a six-digit
            // size makes a row of 79, well within the 112. A much longer file name would have its
            // row cut short by snprintf, not written past the end.
            char now[112];
            // The text has the exact form of a table row, indentation and comma included, so it
            // can be pasted in as printed. The width of 16 keeps leading zeros, as in
            // 0x0287b4b12450f0a0.
            std::snprintf(now, sizeof now, "    {\"%s\", {%zu, 0x%016" PRIx64 "ull}},", key.c_str(), bytes.size(),
                          fnv1a(bytes));
            // Looked up with find because the table is const and a score without a row has to be
            // told from one whose row differs.
            auto it = kExported.find(key);
            // A score not yet in the table fails and prints its row; the loop then goes on, so one
            // run gives the rows of all three layouts. Going on also keeps the comparisons below
            // from using an iterator that points to no row.
            if (it == kExported.end()) {
                ADD_FAILURE() << now;
                continue;
            }
            // Neither comparison stops the loop, so a change that touches several layouts shows
            // them all in one run.
            EXPECT_EQ(it->second.size, bytes.size()) << now;
            // The test library prints the two hashes as decimal numbers; the row added to the
            // message gives the new one in the table's hexadecimal form.
            EXPECT_EQ(it->second.hash, fnv1a(bytes)) << now;
        }
    }
    // Owns the builders behind the documents that imported() returns. Clearing it makes those
    // documents invalid.
    std::vector<std::unique_ptr<ScoreBuilder>> imports;
};

// These scores are generated, so this test needs none of the real files.
TEST_F(ExportedBytes, LongTrackOpenedExportsAsRecorded)
{
    // Each note makes a strike and a release, so the two files hold 10,000 and 80,000 note events.
    // They last 600,000 and 4,800,000 ticks; as a variable-length number the first takes three
    // bytes and the second four. Another length here needs three new rows in the table.
    for (int notes : {5000, 40000}) {
        // Serves both as the file's name and as the start of the table's key.
        const std::string name = "long-track-" + std::to_string(notes);
        write_bytes(folder / (name + ".mid"), long_track(notes));
        // The document is opened before expect_exported runs and stays in force until the next
        // turn of the loop opens another.
        expect_exported(name, opened(folder / (name + ".mid")));
    }
}

// Each file is taken through both ways in, one after the other, so a difference between their
// results points to the way in and not to the export.
TEST_F(ExportedBytes, RealFilesExportAsRecorded)
{
    const auto files = real_midi_files_present();
    // Without a lower limit the test would pass with no file at all, since the loop would have
    // nothing to compare. The table lists 41 real files, so one may be absent.
    ASSERT_GE(files.size(), 40u);
    for (const auto& file : files) {
        // Only the file's name goes into the key, not its folder, so the rows hold wherever the
        // files are kept. Two files of the same name would be held to the same rows.
        expect_exported("opened/" + file.filename().string(), opened(file.string()));
        // This has to be a statement of its own after the one above: imported() destroys the
        // opened document, whose export must be finished by then.
        expect_exported("imported/" + file.filename().string(), imported(file.string()));
        // Both exports are done, so the builder can go now; otherwise the imported scores of all
        // the files would stay in memory until the test ends.
        imports.clear();
    }
}

// The only score here that comes from no MIDI file: it is built directly, so neither the opening
// nor the import has a part in its bytes.
TEST_F(ExportedBytes, GrandStaffExportsAsRecorded)
{
    // The 600 is also part of the name below, so the two have to change together, with new rows in
    // the table. The builder is held here and not in `imports`, and lives until the test ends,
    // past the three exports.
    std::unique_ptr<ScoreBuilder> score = grand_staff_score(600);
    expect_exported("grand-staff-600", score->d);
}

}  // namespace

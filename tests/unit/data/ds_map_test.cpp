// Maps answer every search by the same probe order, whatever the keys, the precision or the order
// a read text left them in: games see these answers, including the odd ones of unsorted maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/ds.h"
#include "stream/stream.h"

namespace brindle::test {
namespace {

RValue R(double v) {
    return RValue(v);
}
RValue S(const char* s) {
    return RValue(std::string(s));
}

// The same value: same kind, same text, or the same real (NaN and the sign of zero included).
bool Same(const RValue& a, const RValue& b) {
    if (a.isString() || b.isString()) return a.isString() && b.isString() && a.str() == b.str();
    if (std::isnan(a.val) || std::isnan(b.val)) return std::isnan(a.val) && std::isnan(b.val);
    return a.val == b.val && std::signbit(a.val) == std::signbit(b.val);
}

std::string Show(const RValue& v) {
    return v.isString() ? "\"" + v.str() + "\"" : std::to_string(v.val);
}

// The map as a plain vector searched by the rules games rely on: halve while more than 8 keys
// are left, then scan; a search never re-sorts what a text left unsorted.
struct ModelMap {
    struct Entry {
        RValue key, val;
    };
    std::vector<Entry> e;

    int Cmp(size_t i, const RValue& k, double p) const { return CompareValues(e[i].key, k, p); }
    int32_t FirstNotLess(const RValue& k, double p) const {
        int32_t lo = 0, hi = static_cast<int32_t>(e.size()) - 1;
        while (hi - lo > 7) {
            int32_t mid = (lo + hi) / 2;
            if (Cmp(static_cast<size_t>(mid), k, p) < 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        for (int32_t i = lo; i <= hi; ++i) {
            if (Cmp(static_cast<size_t>(i), k, p) >= 0) return i;
        }
        return -1;
    }
    int32_t LastNotGreater(const RValue& k, double p) const {
        int32_t lo = 0, hi = static_cast<int32_t>(e.size()) - 1;
        while (hi - lo > 7) {
            int32_t mid = (lo + hi) / 2;
            if (Cmp(static_cast<size_t>(mid), k, p) > 0) {
                hi = mid - 1;
            } else {
                lo = mid;
            }
        }
        for (int32_t i = hi; i >= lo; --i) {
            if (Cmp(static_cast<size_t>(i), k, p) <= 0) return i;
        }
        return -1;
    }
    int32_t Locate(const RValue& k, double p) const {
        int32_t i = FirstNotLess(k, p);
        return i >= 0 && Cmp(static_cast<size_t>(i), k, p) == 0 ? i : -1;
    }
    void Add(const RValue& k, const RValue& v, double p) {
        e.insert(e.begin() + (LastNotGreater(k, p) + 1), {k, v});
    }
    void Replace(const RValue& k, const RValue& v, double p) {
        int32_t i = Locate(k, p);
        if (i >= 0) e[static_cast<size_t>(i)].val = v;
    }
    void Delete(const RValue& k, double p) {
        int32_t i = Locate(k, p);
        if (i >= 0) e.erase(e.begin() + i);
    }
    RValue Find(const RValue& k, double p) const {
        int32_t i = Locate(k, p);
        return i >= 0 ? e[static_cast<size_t>(i)].val : RValue();
    }
    RValue Previous(const RValue& k, double p) const {
        int32_t i = FirstNotLess(k, p);
        int32_t q = i == -1 ? static_cast<int32_t>(e.size()) - 1 : i - 1;
        return q >= 0 ? e[static_cast<size_t>(q)].key : RValue();
    }
    RValue Next(const RValue& k, double p) const {
        size_t i = static_cast<size_t>(LastNotGreater(k, p) + 1);
        return i < e.size() ? e[i].key : RValue();
    }
    std::string Write() const {
        CStream s;
        s.WriteInteger(ds_text::kMap);
        s.WriteInteger(static_cast<int32_t>(e.size()));
        for (const Entry& x : e) ds_text::WriteValue(s, x.key);
        for (const Entry& x : e) ds_text::WriteValue(s, x.val);
        return ds_text::ToHex(s);
    }
};

// A map of (key, value) pairs in the given order, as a text would bring it in.
CDS_Map ReadMap(const std::vector<std::pair<RValue, RValue>>& entries) {
    ModelMap model;
    for (const auto& [k, v] : entries) model.e.push_back({k, v});
    CDS_Map m;
    EXPECT_EQ(m.ReadFromString(model.Write()), DsRead::Ok);
    return m;
}

TEST(DsMap, UnsortedTextIsSearchedAsStored) {
    std::vector<std::pair<RValue, RValue>> entries;
    for (int k : {0, 1, 2, 3, 9, 5, 6, 7, 8, 4}) entries.emplace_back(R(k), R(k * 10));
    CDS_Map m = ReadMap(entries);
    const double p = 1e-8;
    // The first probe meets 9, so keys below 9 are looked for among the first five only.
    EXPECT_TRUE(Same(m.Find(R(2), p), R(20)));
    EXPECT_TRUE(Same(m.Find(R(9), p), R(90)));
    EXPECT_FALSE(m.Exists(R(4), p));
    EXPECT_FALSE(m.Exists(R(5), p));
    EXPECT_FALSE(m.Exists(R(7), p));
    EXPECT_FALSE(m.Exists(R(10), p));
    EXPECT_TRUE(Same(m.FindPrevious(R(10), p), R(4)));
    EXPECT_TRUE(Same(m.FindPrevious(R(6), p), R(3)));
    EXPECT_TRUE(Same(m.FindNext(R(5), p), R(9)));
    EXPECT_TRUE(Same(m.FindNext(R(8), p), R(9)));
    EXPECT_TRUE(Same(m.FindNext(R(9), p), R(0)));
    EXPECT_TRUE(Same(m.FindFirst(), R(0)));
    EXPECT_TRUE(Same(m.FindLast(), R(4)));
    m.Add(R(4.5), R(45), p);  // lands after 3, before 9
    EXPECT_TRUE(Same(m.FindNext(R(3), p), R(4.5)));
    m.Delete(R(9), p);
    EXPECT_EQ(m.Size(), 10);
    EXPECT_TRUE(Same(m.FindNext(R(4.5), p), R(0)));  // the last key, 4, is not greater than 4.5
    EXPECT_TRUE(Same(m.FindNext(R(3), p), R(4.5)));
    m.Replace(R(4), R(-1), p);  // not found from here: nothing changes
    ModelMap expect;
    for (int k : {0, 1, 2, 3}) expect.e.push_back({R(k), R(k * 10)});
    expect.e.push_back({R(4.5), R(45)});
    for (int k : {5, 6, 7, 8, 4}) expect.e.push_back({R(k), R(k * 10)});
    EXPECT_EQ(m.WriteToString(), expect.Write());
}

TEST(DsMap, KeysWithinThePrecisionAreOneKey) {
    CDS_Map m;
    double p = 1e-8;
    m.Add(R(1), S("a"), p);
    m.Add(R(1 + 1e-9), S("b"), p);  // equal to 1: goes after it
    EXPECT_EQ(m.Size(), 2);
    EXPECT_TRUE(Same(m.Find(R(1 + 1e-9), p), S("a")));
    EXPECT_TRUE(Same(m.FindNext(R(1), p), R(0)));
    EXPECT_TRUE(Same(m.FindPrevious(R(1 + 1e-9), p), R(0)));
    EXPECT_FALSE(m.Exists(R(1 + 2e-8), p));
    m.Delete(R(1 + 5e-9), p);  // the first of the two
    EXPECT_TRUE(Same(m.FindFirst(), R(1 + 1e-9)));
    EXPECT_TRUE(Same(m.Find(R(1), p), S("b")));

    CDS_Map n;
    for (int k = 0; k < 4; ++k) n.Add(R(k), R(k * 10), p);
    p = 0.5;
    EXPECT_TRUE(Same(n.Find(R(2.4), p), R(20)));
    EXPECT_TRUE(Same(n.Find(R(2.5), p), R(20)));
    EXPECT_TRUE(Same(n.Find(R(2.6), p), R(30)));
    p = 1;
    EXPECT_TRUE(Same(n.Find(R(2), p), R(10)));  // 1 is within 1 of 2 and comes first
    EXPECT_TRUE(Same(n.FindNext(R(1), p), R(3)));
    n.Replace(R(3), R(-3), p);  // replaces 2's value
    EXPECT_TRUE(Same(n.Find(R(2), 1e-8), R(-3)));
    p = 0;  // a relative 1e-12
    n.Add(R(1e6), R(1), p);
    EXPECT_TRUE(n.Exists(R(1e6 + 1e-7), p));
    EXPECT_FALSE(n.Exists(R(1e6 + 1e-5), p));
    p = std::nan("");  // nothing is equal, not even a key to itself
    EXPECT_FALSE(n.Exists(R(2), p));
    EXPECT_TRUE(Same(n.FindNext(R(2), p), R(2)));
}

TEST(DsMap, RealsComeBeforeStrings) {
    CDS_Map m;
    const double p = 1e-8;
    m.Add(S("b"), R(1), p);
    m.Add(R(3), R(2), p);
    m.Add(S("a"), R(3), p);
    m.Add(R(-1), R(4), p);
    EXPECT_TRUE(Same(m.FindFirst(), R(-1)));
    EXPECT_TRUE(Same(m.FindLast(), S("b")));
    EXPECT_TRUE(Same(m.FindNext(R(3), p), S("a")));
    EXPECT_TRUE(Same(m.FindNext(R(100), p), S("a")));
    EXPECT_TRUE(Same(m.FindPrevious(S("a"), p), R(3)));
    EXPECT_TRUE(Same(m.FindPrevious(S(""), p), R(3)));
    EXPECT_TRUE(Same(m.FindNext(S("b"), p), R(0)));
    m.Replace(S("a"), R(7), p);
    EXPECT_TRUE(Same(m.Find(S("a"), p), R(7)));
    m.Delete(R(3), p);
    EXPECT_TRUE(Same(m.FindNext(R(-1), p), S("a")));
    EXPECT_FALSE(m.Exists(R(3), p));
    EXPECT_FALSE(m.Exists(S("3"), p));
}

TEST(DsMap, MinusZeroAndZeroAreOneKey) {
    for (bool minus_first : {true, false}) {
        CDS_Map m;
        ModelMap model;
        const double p = 1e-8;
        for (int k = 1; k < 100; ++k) {
            m.Add(R(k), R(k), p);
            model.Add(R(k), R(k), p);
        }
        for (double z : {minus_first ? -0.0 : 0.0, minus_first ? 0.0 : -0.0}) {
            m.Add(R(z), S(std::signbit(z) ? "minus" : "plus"), p);
            model.Add(R(z), S(std::signbit(z) ? "minus" : "plus"), p);
        }
        EXPECT_EQ(m.Size(), 101);
        EXPECT_TRUE(Same(m.Find(R(0.0), p), model.Find(R(0.0), p)));
        EXPECT_TRUE(Same(m.FindFirst(), model.e.front().key));
        EXPECT_TRUE(Same(m.FindNext(R(-0.0), p), R(1)));
        m.Delete(R(0.0), p);
        model.Delete(R(0.0), p);
        EXPECT_TRUE(Same(m.Find(R(-0.0), p), model.Find(R(-0.0), p)));
        EXPECT_EQ(m.WriteToString(), model.Write());
    }
}

// Random work on many maps, each answer checked against the model: keys that are integers and
// strings, keys within the precision of each other, odd reals, changes of precision, unsorted
// and sorted texts read in, copies and clears.
TEST(DsMap, EveryAnswerMatchesTheOrderedSearch) {
    std::mt19937 rng(2024);
    std::vector<RValue> odd = {R(2.5), R(3 + 1e-9), R(3 - 1e-9), R(7.3), R(1e12), R(1e12 + 1), R(0x1p40),
                               R(-0.0), R(std::nan("")), R(INFINITY), R(-INFINITY), R(1e-13), R(-1e-13),
                               S(""), S("a"), S("b"), S("ab"), S("\xC3\xA9"), S("\xED\xA0\x80"), S("\xEF\xBF\xBD")};
    // Whole numbers out of the common run: -0, the largest that maps index, and far ones.
    std::vector<RValue> whole = {R(-0.0), R(0.0), R(0x1p39), R(-0x1p39), R(0x1p39 + 1), R(65536), R(1e6)};
    const double precisions[] = {1e-8, 0, 0.5, 1, 3, std::nan(""), 1e-12, INFINITY};
    for (int round = 0; round < 60; ++round) {
        const bool plain = round % 3 != 0;  // integers and strings only, default precision mostly
        const int range = round % 4 == 0 || round % 4 == 2 ? 2000 : 40;
        // Some rounds keep whole numbers far from 0, so that they all live in the hash part: runs
        // of neighbours filling windows of the index, every seventh number, or one per window.
        const double far = round % 4 != 2 ? 0 : round % 8 == 2 ? 1e6 : -3e9;
        const int stride = round % 3 == 0 ? 1 : round % 3 == 1 ? 7 : 64;
        auto key = [&]() -> RValue {
            uint32_t r = rng() % 100;
            if (!plain && r < 25) return odd[rng() % odd.size()];
            if (plain && r < 6) return whole[rng() % whole.size()];
            const int n = static_cast<int>(rng() % static_cast<uint32_t>(range)) - 3;
            if (r < 70) return R(far != 0 ? far + static_cast<double>(n) * stride : static_cast<double>(n));
            const char* names[] = {"x", "y", "z", "key", "k1", "k2", "", "\xC3\xA9t\xC3\xA9"};
            return S(names[rng() % 8]);
        };
        auto m = std::make_unique<CDS_Map>();
        ModelMap model;
        double p = 1e-8;
        const int steps = range > 100 ? 3000 : 400;
        for (int step = 0; step < steps; ++step) {
            const uint32_t op = rng() % 100;
            const RValue k = key();
            const RValue v = R(step);
            std::string what = "round " + std::to_string(round) + " step " + std::to_string(step) + " op " +
                               std::to_string(op) + " key " + Show(k);
            if (op < 40) {
                m->Add(k, v, p);
                model.Add(k, v, p);
            } else if (op < 45) {
                m->Replace(k, v, p);
                model.Replace(k, v, p);
            } else if (op < 52) {
                m->Delete(k, p);
                model.Delete(k, p);
            } else if (op < 60) {
                ASSERT_EQ(m->Exists(k, p), model.Locate(k, p) >= 0) << what;
            } else if (op < 72) {
                ASSERT_TRUE(Same(m->Find(k, p), model.Find(k, p))) << what;
            } else if (op < 79) {
                ASSERT_TRUE(Same(m->FindPrevious(k, p), model.Previous(k, p))) << what;
            } else if (op < 86) {
                ASSERT_TRUE(Same(m->FindNext(k, p), model.Next(k, p))) << what;
            } else if (op < 88) {
                ASSERT_TRUE(Same(m->FindFirst(), model.e.empty() ? RValue() : model.e.front().key)) << what;
                ASSERT_TRUE(Same(m->FindLast(), model.e.empty() ? RValue() : model.e.back().key)) << what;
            } else if (op < 91) {
                p = plain && rng() % 4 != 0 ? 1e-8 : precisions[rng() % 8];
            } else if (op < 93) {
                // Read back as written, or shuffled.
                if (rng() % 2) std::shuffle(model.e.begin(), model.e.end(), rng);
                ASSERT_EQ(m->ReadFromString(model.Write()), DsRead::Ok) << what;
            } else if (op < 95) {
                auto copy = std::make_unique<CDS_Map>();
                copy->Assign(m.get());
                m->Add(k, v, p);  // changes the original only
                m->Delete(key(), p);
                m = std::move(copy);
            } else if (op < 96) {
                ASSERT_EQ(m->WriteToString(), model.Write()) << what;
            } else if (op == 96 && rng() % 4 == 0) {
                m->Clear();
                model.e.clear();
            } else if (op == 97 && rng() % 4 == 0) {
                m->Assign(nullptr);
                model.e.clear();
            }
            ASSERT_EQ(m->Size(), static_cast<int32_t>(model.e.size())) << what;
        }
        ASSERT_EQ(m->WriteToString(), model.Write()) << "round " << round;
    }
}

}  // namespace
}  // namespace brindle::test

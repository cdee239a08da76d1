#include "data/chinese_surnames.h"

#include <QChar>

namespace surnames {

namespace {

// The compound surnames of 《百家姓》, simplified and traditional, each one family name of
// two characters as GB/T 28039-2011 (中国人名汉语拼音字母拼写规则) writes them (欧阳文
// Ōuyáng Wén). Left out are 单于, 乐正 and 仉督: 单 and 乐 are common surnames of their
// own, so 单于洋 is far more likely 单 Shàn with a given name than the old compound, and 仉
// and 督 are two surnames in many editions of the text.
constexpr QStringView kCompounds[] = {
    u"万俟", u"萬俟", u"司马", u"司馬", u"上官", u"欧阳", u"歐陽", u"夏侯", u"诸葛", u"諸葛", u"闻人",
    u"聞人", u"东方", u"東方", u"赫连", u"赫連", u"皇甫", u"尉迟", u"尉遲", u"公羊", u"澹台", u"澹臺",
    u"公冶", u"宗政", u"濮阳", u"濮陽", u"淳于", u"太叔", u"申屠", u"公孙", u"公孫", u"仲孙", u"仲孫",
    u"轩辕", u"軒轅", u"令狐", u"钟离", u"鍾離", u"宇文", u"长孙", u"長孫", u"慕容", u"鲜于", u"鮮于",
    u"闾丘", u"閭丘", u"司徒", u"司空", u"亓官", u"司寇", u"子车", u"子車", u"颛孙", u"顓孫", u"端木",
    u"巫马", u"巫馬", u"公西", u"漆雕", u"壤驷", u"壤駟", u"公良", u"拓跋", u"夹谷", u"夾谷", u"宰父",
    u"谷梁", u"穀梁", u"段干", u"百里", u"东郭", u"東郭", u"南门", u"南門", u"呼延", u"归海", u"歸海",
    u"羊舌", u"微生", u"梁丘", u"左丘", u"东门", u"東門", u"西门", u"西門", u"南宫", u"南宮", u"第五",
};

// The surnames whose reading as a family name is not the reading ICU's Chinese collation
// gives their first character (it takes a character's most common reading: 曾 céng, 单
// dān). The readings are those 《现代汉语词典》(第7版) gives the character as a surname
// (the entries marked 姓: 曾 Zēng, 单 Shàn, 解 Xiè, 仇 Qiú, 区 Ōu, 查 Zhā, 朴 Piáo, …) and,
// for the compounds, its entries 尉迟 Yùchí, 万俟 Mòqí, 澹台 Tántái, 令狐 Línghú, 诸葛
// Zhūgě; 乐 as a surname is read both Yuè and Lè there, and Yuè is the one people expect.
// Each sortAs character is read one way only, with the surname's syllable and tone, so a
// name sorts among the names of that reading (曾小明 as 增小明: after 泽… and 怎…, before
// 扎… and 张…). A compound keeps the characters the collation already reads right.
constexpr Reading kReadings[] = {
    // compound surnames first: they are matched before their first character alone
    {u"尉迟", u"yù chí", u"玉迟"},
    {u"尉遲", u"yù chí", u"玉遲"},
    {u"万俟", u"mò qí", u"墨俟"},
    {u"萬俟", u"mò qí", u"墨俟"},
    {u"澹台", u"tán tái", u"谭台"},
    {u"澹臺", u"tán tái", u"谭臺"},
    {u"令狐", u"líng hú", u"零狐"},
    {u"诸葛", u"zhū gě", u"诸舸"},
    {u"諸葛", u"zhū gě", u"諸舸"},
    // single surnames
    {u"曾", u"zēng", u"增"},
    {u"单", u"shàn", u"善"},
    {u"單", u"shàn", u"善"},
    {u"解", u"xiè", u"谢"},
    {u"仇", u"qiú", u"求"},
    {u"区", u"ōu", u"欧"},
    {u"區", u"ōu", u"欧"},
    {u"查", u"zhā", u"渣"},
    {u"朴", u"piáo", u"瓢"},
    {u"乐", u"yuè", u"月"},
    {u"樂", u"yuè", u"月"},
    {u"盖", u"gě", u"舸"},
    {u"蓋", u"gě", u"舸"},
    {u"葛", u"gě", u"舸"},
    {u"覃", u"qín", u"秦"},
    {u"召", u"shào", u"邵"},
    {u"缪", u"miào", u"妙"},
    {u"繆", u"miào", u"妙"},
    {u"种", u"chóng", u"虫"},
    {u"種", u"chóng", u"虫"},
    {u"秘", u"bì", u"必"},
    {u"翟", u"zhái", u"宅"},
    {u"折", u"shé", u"舌"},
    {u"洗", u"xiǎn", u"显"},
    {u"华", u"huà", u"化"},
    {u"華", u"huà", u"化"},
    {u"任", u"rén", u"人"},
    {u"燕", u"yān", u"烟"},
    {u"纪", u"jǐ", u"己"},
    {u"紀", u"jǐ", u"己"},
    {u"宁", u"nìng", u"泞"},
    {u"甯", u"nìng", u"泞"},
    {u"过", u"guō", u"锅"},
    {u"過", u"guō", u"锅"},
    {u"粘", u"nián", u"年"},
    {u"都", u"dū", u"督"},
    {u"占", u"zhān", u"沾"},
    {u"蔚", u"yù", u"玉"},
    {u"祭", u"zhài", u"寨"},
    {u"薄", u"bó", u"博"},
    {u"繁", u"pó", u"婆"},
    {u"句", u"gōu", u"沟"},
    {u"员", u"yùn", u"运"},
};

bool isHan(char32_t c)
{
    return QChar::script(c) == QChar::Script_Han;
}

} // namespace

qsizetype familyNameLength(QStringView name)
{
    if (name.isEmpty())
        return 0;
    for (QStringView compound : kCompounds) {
        if (name.startsWith(compound))
            return compound.size();
    }
    const QChar first = name.front();
    if (first.isHighSurrogate() && name.size() > 1 && name.at(1).isLowSurrogate())
        return isHan(QChar::surrogateToUcs4(first, name.at(1))) ? 2 : 0;
    return isHan(first.unicode()) ? 1 : 0;
}

std::span<const Reading> readings()
{
    return kReadings;
}

const Reading *surnameReading(QStringView name)
{
    for (const Reading &r : kReadings) {
        if (name.startsWith(r.surname))
            return &r;
    }
    return nullptr;
}

QString sortText(QStringView name)
{
    const Reading *r = surnameReading(name);
    if (!r)
        return name.toString();
    QString text;
    text.reserve(name.size());
    text.append(r->sortAs);
    text.append(name.mid(r->surname.size()));
    return text;
}

} // namespace surnames

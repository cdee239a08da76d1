#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots: runs the built program under Xvfb on a data
# file with a few sample records and grabs the screen at several window sizes.
# Needs a build (scripts/setup.sh), the sqlcipher shell and ImageMagick's import.
#   scripts/screenshots.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
OUT=docs/screenshots
for tool in sqlcipher xvfb-run import; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$BUILD_DIR/qelvar" ] || { echo "no program in $BUILD_DIR; build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program takes the data file beside itself, so a copy in a scratch folder leaves the
# build folder's own data file alone.
cp "$BUILD_DIR/qelvar" "$work/qelvar"
DATA="$work/qelvar.dat"
# The program writes 4 KiB pages; the shell's default is 1 KiB.
KEY="PRAGMA key='qplxtvoekranbucy'; PRAGMA cipher_page_size=4096;"

sql() {
  printf '%s\n%s\n' "$KEY" "$1" | sqlcipher "$DATA" >/dev/null
}

# Runs the program on a screen of 1280 x 900, waits until it has drawn and grabs the
# window's area (no window manager: the window sits at its place without a frame).
shoot() {
  local name=$1 width=$2 height=$3 page=$4
  sql "UPDATE 初始化 SET left=0, top=0, width=$width, height=$height, 活动窗口=$page;"
  QELVAR_SHOT="$OUT/$name" WIDTH=$width HEIGHT=$height HOVER="${HOVER:-}" FIND="${FIND:-}" \
    xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
      "$0" & pid=$!
      sleep 4
      # HOVER="x y" rests the pointer there first, so that its tooltip shows.
      if [ -n "${HOVER:-}" ]; then xdotool mousemove $HOVER; sleep 0.5; xdotool mousemove_relative 1 0; sleep 2; fi
      # FIND="text" opens 搜索全部 with its keys and types the text.
      if [ -n "${FIND:-}" ]; then xdotool key ctrl+shift+f; sleep 1; xdotool type --delay 80 "$FIND"; sleep 1.5; fi
      import -window root -crop "${WIDTH}x${HEIGHT}+0+0" +repage "$QELVAR_SHOT"
      kill "$pid"; wait "$pid" 2>/dev/null || true' "$work/qelvar"
  echo "wrote $OUT/$name"
}

# A first run creates the data file with its tables; the program is stopped before it
# saves anything.
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '"$0" & pid=$!; sleep 3; kill "$pid"; wait "$pid" 2>/dev/null || true' \
  "$work/qelvar"
[ -f "$DATA" ] || { echo "the program made no data file" >&2; exit 1; }

sql "
INSERT INTO 通讯录分组 (fz, 分组) VALUES (2, '同学'), (3, '同事');
INSERT INTO 通讯录 (姓名, 备注, 手机, 性别, 血型, 婚否, 生日, 学历, 专业, 学校, 腾讯, 电邮, 主页, 空间, 其它,
                   电话, 地址, 邮编, 家庭其它, 公司, 公司电话, 传真, 公司地址, 公司邮编, 公司主页, 公司电邮, 公司其它,
                   分组, 筛选)
VALUES
 ('张伟', '大学同学', '13812345678', '男', 'A', '已婚', '1985-03-12', '本科', '计算机', '北京大学', '10001',
  'zhangwei@example.cn', 'zhangwei.example.cn', 'space.example.cn/zw',
  '喜欢爬山和摄影。' || char(13,10) || '每年春天一起去香山。',
  '010-62751234', '北京市海淀区颐和园路5号', '100871', '家里有一只猫。', '星辰科技有限公司', '010-88886666',
  '010-88886667', '北京市朝阳区建国路88号', '100022', 'www.example.cn', 'info@example.cn', '负责软件研发。', 2, 0),
 ('李娜', '邻居', '13987654321', '女', 'O', '未婚', '1990-11-02', '硕士', '会计', '复旦大学', '20002',
  'lina@example.cn', '', '', '住在三楼。', '021-55550000', '上海市徐汇区天平路1号', '200030', '', '', '', '', '', '',
  '', '', '', 1, 0),
 ('王强', '同事', '13700001111', '男', 'B', '已婚', '1978-07-21', '大专', '机械', '天津大学', '30003',
  'wangqiang@example.cn', '', '', '', '', '', '', '', '星辰科技有限公司', '010-88886666', '', '', '', '', '', '', 3, 0);
INSERT INTO 备忘录 (日期, 标题, 内容, 分组, 筛选) VALUES
 ('2024-05-06', '项目例会', '下午三点在二楼会议室。' || char(13,10) || '带上季度报告。', 1, 0),
 ('2024-05-10', '交电费', '网上缴费，别忘了。', 1, 0),
 ('2024-06-01', '儿童节', '给小侄女买礼物。', 1, 0);
INSERT INTO 葵花宝典 (标题, 内容, 分组, 筛选) VALUES
 ('备份数据文件', '每周把数据文件复制到移动硬盘一次。', 1, 0),
 ('泡茶的水温', '绿茶八十度，红茶九十五度。', 1, 0);
INSERT INTO 网站收藏 (网站, 网址, 备注, 分组, 筛选, 是否生成收藏夹) VALUES
 ('中文维基百科', 'zh.wikipedia.org', '查资料。', 1, 0, 1),
 ('国家图书馆', 'www.nlc.cn', '借书和查目录。', 1, 0, 0);
UPDATE 初始化 SET 活动窗口=1, 通讯录活动窗口=0, 通讯录分组=0, 备忘录分组=0, 葵花宝典分组=0, 网站收藏分组=0;
"

mkdir -p "$OUT"
# Pages: 0 备忘录, 1 通讯录, 2 葵花宝典, 3 网站收藏.
shoot main.png 965 736 1
shoot main-965x736.png 965 736 3
shoot main-600x400.png 600 400 1
# 增加 under 全部 is disabled and says why (needs xdotool to rest the pointer on it).
if command -v xdotool >/dev/null; then
  HOVER="150 37" shoot add-refused.png 965 736 3
  # 搜索全部 with a text of initials: 张伟 and 中文维基百科.
  FIND="zw" shoot find-all.png 965 736 1
fi

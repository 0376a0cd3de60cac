#!/bin/bash
# A day killed without warning resumes where it was: the store keeps every write that returned,
# so the next launch starts the chapter that was running at the kill (or the next one, when the
# kill fell between the completion panel's Next storing the index and the new chapter starting).
#   resume_after_kill.sh SCHOOLDAY CONTENT WORKDIR
set -u
exe=$1 content=$2 work=$3
rm -rf "$work" && mkdir -p "$work/data"
log="$work/first.txt"
# Short frames make the quick day last seconds rather than half of one, so that the kill still
# falls inside it on a busy machine, where this loop's polls come late.
"$exe" --headless --autoplay-skip --dt 0.002 --content "$content" --scene GamePlay \
  --data-dir "$work/data" > "$log" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -q "Autoplay: chapter 2 .* started" "$log" && break
  sleep 0.01
done
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
last=$(grep -o "Autoplay: chapter [0-9]* [A-Za-z]* started" "$log" | tail -1 | awk '{print $3}')
if [ -z "$last" ] || grep -q "Autoplay: the day is over" "$log"; then
  echo "the kill did not fall inside the day:"; cat "$log"; exit 1
fi
second="$work/second.txt"
"$exe" --headless --autoplay-skip --chapters 1 --content "$content" --scene GamePlay \
  --data-dir "$work/data" > "$second" 2>&1
status=$?
if [ "$status" -ne 0 ]; then echo "the second run exited with $status:"; cat "$second"; exit 1; fi
resumed=$(grep -o "Autoplay: chapter [0-9]* [A-Za-z]* started" "$second" | head -1 | awk '{print $3}')
if [ "$resumed" != "$last" ] && [ "$resumed" != "$((last + 1))" ]; then
  echo "killed in chapter $last, but the next launch started chapter '$resumed'"
  echo "--- first run"; cat "$log"; echo "--- second run"; cat "$second"; exit 1
fi
echo "killed in chapter $last, resumed at chapter $resumed"

export default {
  _meta: {
    locale: 'zh-CN',
    area: 'pulse',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  // The controls.
  'pulse.draw': '绘制调度',
  'pulse.draw_title': '由脉冲读取器读出的程序调度，按帧排列',
  'pulse.run': '在脉冲模拟器上运行',
  'pulse.run_title': '按主方程对调度积分：给出读数、误差界和回执',
  'pulse.example': '载入脉冲示例',
  'pulse.example_title': '用于 x 和 sx 的 DRAG 脉冲，以及由读出音和一次采集组成的测量',
  'pulse.shots': '次数',

  // The schedule's drawing.
  'pulse.frames': '{n} 个帧',
  'pulse.frames_one': '{n} 个帧',
  'pulse.gate_calls': '{n} 个门调用',
  'pulse.gate_calls_one': '{n} 个门调用',
  'pulse.plays': '{n} 次播放',
  'pulse.plays_one': '{n} 次播放',
  'pulse.captures': '{n} 次采集',
  'pulse.captures_one': '{n} 次采集',
  'pulse.schedule_label': '脉冲调度：{duration} 个采样点（{ns} ns），共 {frames}、{calls}',
  'pulse.call_title': '{call}：采样点 {start}–{end}，第 {line} 行',
  'pulse.play_title': '在 {frame} 上播放 {waveform}：采样点 {start}–{end}（{samples} 个采样点），相位 {phase} rad，频率 {ghz} GHz，第 {line} 行',
  'pulse.capture_title': '在 {frame} 上采集：采样点 {start}–{end}{into}，第 {line} 行',
  'pulse.capture_into': '，存入 {bit}',
  'pulse.barrier_title': '采样点 {start} 处的屏障',
  'pulse.change_title': '采样点 {start} 处的 {change}，第 {line} 行',
  'pulse.axis': '{duration} 个采样点 · {ns} ns，dt = {dt} ns',

  // The lines under the drawing.
  'pulse.start': '绘制脉冲程序的调度：物理量子比特上的 OpenPulse 校准（cal、defcal）。',
  'pulse.invite': '载入脉冲示例即可看到一个调度。',
  'pulse.reading': '正在读取程序的校准…',
  'pulse.summary': '{duration} 个采样点（{ns} ns），dt = {dt} ns，共 {frames}：{plays}、{captures}、{calls}；调度已封存，其封存在此处验证通过。',
  'pulse.summary_fails':
    '{duration} 个采样点（{ns} ns），dt = {dt} ns，共 {frames}：{plays}、{captures}、{calls}；调度已封存，其封存在此处未通过验证。',
  'pulse.integrating': '正在对调度积分…',
  'pulse.captured': '{captures}。',
  'pulse.no_capture': '没有采集：读取的是末态。',
  'pulse.counts': '计数：{counts}。',
  'pulse.no_counts': '无（各次采集起始于不同的采样点）',
  'pulse.steps': '{n} 步',
  'pulse.steps_one': '{n} 步',
  'pulse.accuracy':
    '精度“{class}”：每个概率与模型精确解之差都在 {bound} 以内（截断误差经证明不超过 {truncation}，舍入误差估计为 {rounding}）；每个采样点积分 {steps}，每步 {step} ns，{order} 阶。',
  'pulse.result_holds': '结果已封存，其封存在此处验证通过。',
  'pulse.result_fails': '结果已封存，其封存在此处未通过验证。',
  'pulse.check_failed': '无法完成检查：{error}。',
  'pulse.binds': '回执绑定了程序 {program}、其校准 {calibrations}、调度 {schedule}、设备 {device} 和末态 {state}，在每个平台上都是相同的比特。',
};

export default {
  loading: 'กำลังโหลดข้อมูลคลัง…',
  reset: 'รีเซ็ต',
  selectDish: 'เลือกจานรับสัญญาณ',
};

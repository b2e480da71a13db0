export default {
  skipToContent: 'ข้ามไปยังเนื้อหาหลัก',
  closeEsc: 'ปิด (Esc)',
  dismiss: 'ปิด',
  mainNavigation: 'การนำทางหลัก',
};
